/*
 * Implements the test helpers declared in fixtures.h. Fixture databases are built by running a
 * shell script through Executa, with every argument quoted by Aspas. DirTemp names each directory
 * after the running test and the process id. CopiaDeModelo builds each distinct script list into a
 * model database once per process and later only copies it. ServidorDisponivel probes the loopback
 * port on its first call and caches the answer in a static.
 */
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zyl::teste {

namespace fs = std::filesystem;

std::string Aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    // Within single quotes only the quote itself is special, so it closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') r += "'\\''";
    else r += c;
  }
  return r + "'";
}

int Executa(const std::string& comando) {
  int rc = std::system(comando.c_str());
  if (rc == -1) return -1;
  // A command ended by a signal has no exit status, so it is reported as 128; -1 means std::system
  // itself failed.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

std::string DirTemp() {
  static std::atomic<int> n{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string nome = info ? std::string(info->test_suite_name()) + "." + info->name() : "teste";
  // Parameterized test names contain '/', which would otherwise add a directory level.
  for (auto& c : nome)
    if (c == '/') c = '_';
  fs::path p = fs::temp_directory_path() / ("zyl-teste-" + std::to_string(getpid())) /
               (nome + "-" + std::to_string(n++));
  // Clears any leftover from an earlier run with the same pid, so the directory is always empty.
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

std::string Fixture(const std::string& nome) {
  if (!nome.empty() && nome[0] == '/') return nome;
  return std::string(ZYL_SOURCE_DIR) + "/tests/fixtures/" + nome;
}

void CriaBase(const std::string& database, const std::vector<std::string>& scripts) {
  std::string cmd = "bash " + Aspas(std::string(ZYL_SOURCE_DIR) + "/scripts/fixture-db.sh") + " " + Aspas(database);
  for (const auto& s : scripts) cmd += " " + Aspas(Fixture(s));
  int rc = Executa(cmd);
  ASSERT_EQ(rc, 0) << "falhou: " << cmd;
}

db::ParametrosConexao Parametros(const std::string& database) {
  db::ParametrosConexao p;
  p.database = database;
  p.usuario = "SYSDBA";
  const char* pw = std::getenv("ZYL_SYSDBA_PASSWORD");
  p.senha = pw && *pw ? pw : "orchidbay";
  return p;
}

bool ServidorDisponivel() {
  static int estado = -1;
  // The probe runs only once, so a server started after the first call is never seen.
  if (estado < 0) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3050);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    estado = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 1 : 0;
    close(s);
  }
  return estado == 1;
}

bool ServidorExigido() {
  const char* e = std::getenv("ZYL_EXIGE_SERVIDOR");
  return e && std::string(e) == "1";
}

std::string BaseServidor(const std::string& nome) {
  static std::atomic<int> n{0};
  const char* d = std::getenv("ZYL_FBSERVER_DIR");
  std::string dir = d && *d ? d : "/tmp/zyl-fbserver-db";
  // The pid and counter keep files of different programs and calls apart; the old file is removed,
  // ignoring errors, so CriaBase can create a fresh one.
  std::string arq = dir + "/" + std::to_string(getpid()) + "-" + std::to_string(n++) + "-" + nome + ".fdb";
  std::error_code ec;
  fs::remove(arq, ec);
  return "localhost:" + arq;
}

std::vector<std::string> Coluna(db::Conexao& c, const std::string& sql) {
  std::vector<std::string> r;
  db::Consulta q(c, sql);
  auto cur = q.abre();
  while (cur.proxima()) r.push_back(cur.texto(0));
  return r;
}

std::string Valor(db::Conexao& c, const std::string& sql) {
  auto v = c.valorTexto(sql);
  return v ? *v : std::string();
}

std::string LeTexto(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> LeLinhas(const std::string& caminho) {
  std::vector<std::string> r;
  std::istringstream in(LeTexto(caminho));
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

void CopiaDeModelo(const std::vector<std::string>& scripts, const std::string& destino) {
  // Keyed by the exact script list, order included, so a different order builds another model.
  static std::map<std::vector<std::string>, std::string> modelos;
  auto it = modelos.find(scripts);
  if (it == modelos.end()) {
    static const std::string dir = DirTemp();
    // The map size numbers each new model, giving modelo0.fdb, modelo1.fdb and so on in one shared
    // directory.
    const std::string arq = dir + "/modelo" + std::to_string(modelos.size()) + ".fdb";
    CriaBase(arq, scripts);
    it = modelos.emplace(scripts, arq).first;
  }
  fs::copy_file(it->second, destino, fs::copy_options::overwrite_existing);
}

std::vector<std::string> SemHora(const std::vector<std::string>& log) {
  std::vector<std::string> r;
  // Drops the first ten characters; shorter lines are kept whole.
  for (const auto& l : log) r.push_back(l.size() >= 10 ? l.substr(10) : l);
  return r;
}

}  // namespace zyl::teste
