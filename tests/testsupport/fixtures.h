#pragma once
// Helpers of the tests: fresh fixture databases made by the project's scripts,
// temporary directories, the loopback server and a scripted front end.
#include <deque>
#include <string>
#include <vector>

#include "db/fb.h"
#include "run/tela.h"

namespace zyl::teste {

// A new empty directory for the running test.
std::string DirTemp();

// Path of a file under tests/fixtures.
std::string Fixture(const std::string& nome);

// Creates a fresh database at `database` (plain path: embedded engine;
// "localhost:/path": the loopback server) and runs the scripts (paths under
// tests/fixtures, or absolute) in it. Fails the test on error.
void CriaBase(const std::string& database, const std::vector<std::string>& scripts = {});

// Runs a shell command; returns its exit status.
int Executa(const std::string& comando);
// Quotes a word for the shell.
std::string Aspas(const std::string& s);

// Connection parameters for a database made by CriaBase.
db::ParametrosConexao Parametros(const std::string& database);

// The loopback test server: whether it answers, and a database string for a
// new file of it. Tests of server mode skip when it is down, unless
// ZYL_EXIGE_SERVIDOR=1 (set by the test command), where they fail.
bool ServidorDisponivel();
std::string BaseServidor(const std::string& nome);
#define ZYL_REQUER_SERVIDOR()                                                   \
  do {                                                                          \
    if (!::zyl::teste::ServidorDisponivel()) {                                  \
      if (::zyl::teste::ServidorExigido()) FAIL() << "servidor Firebird fora"; \
      GTEST_SKIP() << "servidor Firebird de teste não está no ar";              \
    }                                                                           \
  } while (0)
bool ServidorExigido();

// First column of every row of `sql`, as text.
std::vector<std::string> Coluna(db::Conexao& c, const std::string& sql);
// Single value.
std::string Valor(db::Conexao& c, const std::string& sql);

// Front end with scripted answers that records what it was shown.
class TelaTeste : public run::Tela {
 public:
  std::vector<std::string> cabecalhos, statuses, errosMostrados, informacoes, perguntas;
  std::vector<run::Barra> passos, itens;
  std::deque<bool> respostas;  // answers to questions, in order; default no
  int mensagensProcessadas = 0;

  void cabecalho(const std::string& t) override { cabecalhos.push_back(t); }
  void status(const std::string& t) override { statuses.push_back(t); }
  void erros(const std::string& t) override { errosMostrados.push_back(t); }
  void barraPassos(const run::Barra& b) override { passos.push_back(b); }
  void barraItens(const run::Barra& b) override { itens.push_back(b); }
  void processaMensagens() override { ++mensagensProcessadas; }
  bool pergunta(const std::string& m, char, const std::string&) override {
    perguntas.push_back(m);
    if (respostas.empty()) return false;
    bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  void informa(const std::string& m) override { informacoes.push_back(m); }
};

// Whole content of a file (empty when it cannot be read).
std::string LeTexto(const std::string& caminho);
// Lines of a file written with CR LF ends.
std::vector<std::string> LeLinhas(const std::string& caminho);

// A database made from `scripts` once per test program, copied to `destino`.
void CopiaDeModelo(const std::vector<std::string>& scripts, const std::string& destino);

// Log lines without their "hh:nn:ss  " time prefix.
std::vector<std::string> SemHora(const std::vector<std::string>& log);

}  // namespace zyl::teste
