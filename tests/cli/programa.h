#pragma once
// Helpers of the command-line tests: the built program run as a separate
// process (in the foreground or in the background), its output, and the
// files it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/fb.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {

using Linhas = std::vector<std::string>;

inline std::string SenhaServidor() {
  const char* pw = std::getenv("ZYL_SYSDBA_PASSWORD");
  return pw && *pw ? pw : "orchidbay";
}

inline bool EhServidor(const std::string& base) { return base.find(':') != std::string::npos; }


// Log lines without their time.
inline Linhas LogSemHora(const std::string& arquivo) { return SemHora(LeLinhas(arquivo)); }

inline bool Contem(const Linhas& v, const std::string& x) {
  for (const auto& l : v)
    if (l == x) return true;
  return false;
}

struct Resultado {
  int codigo = -1;
  std::string saida, erros;
};

// The shell command that runs the program in `dir` with `ambiente`
// (assignments for env(1)) and the arguments; the Firebird variables of the
// caller are not passed on. Output goes to `nome`.out and `nome`.err in dir.
inline std::string ComandoPrograma(const std::string& dir, const std::string& ambiente, const std::string& argumentos,
                                   const std::string& nome) {
  return "cd " + Aspas(dir) + " && exec env -u ISC_USER -u ISC_PASSWORD " + ambiente + " " +
         Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") + " " + argumentos + " >" + Aspas(dir + "/" + nome + ".out") +
         " 2>" + Aspas(dir + "/" + nome + ".err") + " </dev/null";
}

// Runs the program and waits for it.
inline Resultado Roda(const std::string& dir, const std::string& ambiente, const std::string& argumentos) {
  Resultado r;
  r.codigo = Executa(ComandoPrograma(dir, ambiente, argumentos, "stdout"));
  r.saida = LeTexto(dir + "/stdout.out");
  r.erros = LeTexto(dir + "/stdout.err");
  return r;
}

inline std::string Credenciais() { return "ISC_USER=SYSDBA ISC_PASSWORD=" + Aspas(SenhaServidor()); }

// The program in the background: its process (the shell execs it), output
// in `nome`.out / `nome`.err of its directory.
class Processo {
 public:
  Processo(const std::string& dir, const std::string& ambiente, const std::string& argumentos, const std::string& nome)
      : dir_(dir), nome_(nome) {
    const std::string cmd = ComandoPrograma(dir, ambiente, argumentos, nome);
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Processo() {
    if (pid_ > 0 && codigo_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  std::string saida() const { return LeTexto(dir_ + "/" + nome_ + ".out"); }
  std::string erros() const { return LeTexto(dir_ + "/" + nome_ + ".err"); }
  void sinal(int s) const { kill(pid_, s); }
  // Waits until `texto` appears in stderr (true) or the process ends or the
  // time is up (false).
  bool esperaErros(const std::string& texto, std::chrono::seconds limite = std::chrono::seconds(120)) {
    auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
      if (erros().find(texto) != std::string::npos) return true;
      if (terminou()) return erros().find(texto) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Exit code (128 + signal when killed), or -1 when it is still running
  // after `limite`.
  int espera(std::chrono::seconds limite = std::chrono::seconds(300)) {
    auto fim = std::chrono::steady_clock::now() + limite;
    while (codigo_ < 0 && std::chrono::steady_clock::now() < fim) {
      if (terminou()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return codigo_;
  }
  bool terminou() {
    if (codigo_ >= 0) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      codigo_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return true;
    }
    return false;
  }

 private:
  std::string dir_, nome_;
  pid_t pid_ = -1;
  int codigo_ = -1;
};

// The engine's sample database, plus the application tables, at `base`.
inline void CriaReferencia(const std::string& base) {
  std::string criacao = "create database '" + base + "'";
  std::string auth = "-user sysdba";
  if (EhServidor(base)) {
    criacao += " user 'SYSDBA' password '" + SenhaServidor() + "'";
    auth += " -password " + Aspas(SenhaServidor());
  }
  const std::string cmd = "zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz | sed " +
                          Aspas("s|^create database 'employee.fdb';|" + criacao + ";|") + " | isql-fb -q " +
                          auth + " >/dev/null 2>&1 && isql-fb -q -b " + auth + " -i " +
                          Aspas(Fixture("aplicacao.sql")) + " " + Aspas(base);
  ASSERT_EQ(Executa(cmd), 0) << cmd;
  db::Conexao c(Parametros(base));
  c.abre();
  ASSERT_EQ(Valor(c, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('EMPLOYEE', 'SALES', "
                     "'GPARAMETROS')"),
            "3");
}

}  // namespace zyl::teste
