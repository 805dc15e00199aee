#pragma once
// Helpers shared by the benchmark programs: wall clock, peak memory, running
// the Firebird command-line tools, copying database files.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zyl::bench {

class Cronometro {
 public:
  Cronometro() : inicio_(std::chrono::steady_clock::now()) {}
  void reinicia() { inicio_ = std::chrono::steady_clock::now(); }
  double segundos() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
  }

 private:
  std::chrono::steady_clock::time_point inicio_;
};

// Peak resident set of this process, in KiB (getrusage ru_maxrss).
long PicoMemoriaKb();
// Current resident set of this process, in KiB (/proc/self/statm).
long MemoriaAtualKb();
// Bytes in use in the C heap (glibc malloc: small blocks and mmapped ones), in
// KiB. The engine keeps its page cache and metadata in pools of its own, so
// this is mostly what the program itself holds.
long HeapKb();

// Quotes a word for /bin/sh.
std::string Aspas(const std::string& s);
// Runs a shell command; throws std::runtime_error with `oque` when it fails.
void Executa(const std::string& comando, const std::string& oque);
// Runs a shell command and returns its standard output; throws on failure.
std::string Saida(const std::string& comando);

// isql-fb with the embedded engine and the SYSDBA user.
std::string Isql();
// Creates an empty database with isql-fb: dialect 3, page size 8192,
// default character set WIN1252. An existing file is replaced.
void CriaBaseIsql(const std::string& caminho);
// Runs an SQL script with isql-fb (stops at the first error).
void AplicaScript(const std::string& caminho, const std::string& script);
// Forced writes on (true) or off (false), through gfix.
void ForcedWrites(const std::string& caminho, bool ligado);
// Whether the database has forced writes on (through gstat -h).
bool ForcedWritesLigado(const std::string& caminho);
// Copies a closed database file (replacing the destination).
void CopiaArquivo(const std::string& origem, const std::string& destino);
void RemoveArquivo(const std::string& caminho);
bool Existe(const std::string& caminho);

// Seconds that `isql-fb -x` takes to extract the metadata of `caminho`
// (output discarded).
double TempoExtracao(const std::string& caminho);

// Text with a fixed number of decimals.
std::string Fixo(double v, int casas = 2);
// Pads `s` on the right (or the left when `direita` is false) to `largura`
// display columns (UTF-8 aware).
std::string Coluna(const std::string& s, size_t largura, bool direita = true);

// Short description of the machine: CPU model and count, memory.
std::string Maquina();

}  // namespace zyl::bench
