/*
 * Implements the benchmark helpers: memory readings from the kernel and glibc, runs of the
 * Firebird command-line tools through /bin/sh, file handling through std::filesystem, and text
 * formatting for result tables. Every tool call goes through Executa or Saida. Both flush stdout
 * first and throw std::runtime_error on a nonzero status, so a caller stops at the first failed
 * step.
 */
#include "comum.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zyl::bench {

long PicoMemoriaKb() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  // On Linux ru_maxrss is already in KiB, so it is returned as is.
  return r.ru_maxrss;
}

long MemoriaAtualKb() {
  std::ifstream f("/proc/self/statm");
  long total = 0, residente = 0;
  f >> total >> residente;
  // statm gives sizes in pages, and its second field is the resident count. With 4096-byte pages,
  // 1000 resident pages give 1000 * 4 = 4000 KiB.
  return residente * (sysconf(_SC_PAGESIZE) / 1024);
}

long HeapKb() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

std::string Aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    // Each embedded quote closes the quoted word, adds an escaped quote and reopens the word: it's
    // becomes 'it'\''s'.
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

void Executa(const std::string& comando, const std::string& oque) {
  // Flushing first keeps this process's buffered output ahead of the child's output when both
  // write to the same terminal or file.
  std::fflush(stdout);
  int rc = std::system(comando.c_str());
  if (rc != 0) throw std::runtime_error(oque + " falhou (" + comando + ")");
}

std::string Saida(const std::string& comando) {
  std::fflush(stdout);
  FILE* p = popen(comando.c_str(), "r");
  if (!p) throw std::runtime_error("não foi possível executar: " + comando);
  std::string r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.append(buf, n);
  // A nonzero pclose status (a failed wait or a nonzero exit) discards whatever was read.
  if (pclose(p) != 0) throw std::runtime_error("falhou: " + comando);
  return r;
}

std::string Isql() { return "isql-fb -q -user SYSDBA"; }

void CriaBaseIsql(const std::string& caminho) {
  // Removing first lets CREATE DATABASE start from no file; a missing file is ignored through the
  // error_code overload.
  RemoveArquivo(caminho);
  // The path goes inside SQL single quotes, and the whole statement is then shell-quoted as one
  // word for echo.
  std::string sql = "CREATE DATABASE '" + caminho + "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;";
  Executa("echo " + Aspas(sql) + " | " + Isql() + " -b >/dev/null", "criação de " + caminho);
}

void AplicaScript(const std::string& caminho, const std::string& script) {
  Executa(Isql() + " -b -i " + Aspas(script) + " " + Aspas(caminho), "script " + script);
}

void ForcedWrites(const std::string& caminho, bool ligado) {
  Executa("gfix -write " + std::string(ligado ? "sync " : "async ") + Aspas(caminho) + " -user SYSDBA",
          "gfix -write em " + caminho);
}

bool ForcedWritesLigado(const std::string& caminho) {
  std::string s = Saida("fbstat -h " + Aspas(caminho));
  // Detection is a plain substring search in the header output.
  return s.find("force write") != std::string::npos;
}

void CopiaArquivo(const std::string& origem, const std::string& destino) {
  std::filesystem::copy_file(origem, destino, std::filesystem::copy_options::overwrite_existing);
}

void RemoveArquivo(const std::string& caminho) {
  std::error_code ec;
  std::filesystem::remove(caminho, ec);
}

bool Existe(const std::string& caminho) { return std::filesystem::exists(caminho); }

double TempoExtracao(const std::string& caminho) {
  // The clock starts before the command, so process start-up counts in the measured time.
  Cronometro c;
  Executa(Isql() + " -x " + Aspas(caminho) + " >/dev/null", "isql-fb -x de " + caminho);
  return c.segundos();
}

std::string Fixo(double v, int casas) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", casas, v);
  return b;
}

static size_t Largura(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so each code point counts once: "núcleos" is
  // 8 bytes but 7 columns.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Coluna(const std::string& s, size_t largura, bool direita) {
  size_t n = Largura(s);
  // Text already at or past the width is returned whole, never cut.
  if (n >= largura) return s;
  std::string pad(largura - n, ' ');
  // With direita true the padding goes first, which aligns the text to the right.
  return direita ? pad + s : s + pad;
}

std::string Maquina() {
  std::string modelo;
  std::ifstream cpu("/proc/cpuinfo");
  std::string linha;
  while (std::getline(cpu, linha)) {
    if (linha.rfind("model name", 0) == 0) {
      // Takes the text after ": " on the first line that starts with "model name".
      modelo = linha.substr(linha.find(':') + 2);
      break;
    }
  }
  long kb = 0;
  std::ifstream mem("/proc/meminfo");
  while (std::getline(mem, linha)) {
    if (linha.rfind("MemTotal:", 0) == 0) {
      std::istringstream is(linha.substr(9));
      is >> kb;
      break;
    }
  }
  std::ostringstream r;
  // Adding half a GiB expressed in KiB rounds to the nearest GiB: 16,303,000 kB gives 16,827,288 /
  // 1,048,576 = 16.
  r << modelo << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " núcleos, " << (kb + 512 * 1024) / (1024 * 1024)
    << " GiB de memória";
  return r.str();
}

}  // namespace zyl::bench
