// The update log and the statement runner against real databases.
#include "run/servicos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "testsupport/fixtures.h"

namespace zyl {
namespace {

namespace fs = std::filesystem;
using teste::SemHora;
using teste::Valor;

std::string LeArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ServicosTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = teste::DirTemp();
    if (GetParam()) {
      ZYL_REQUER_SERVIDOR();
      base_ = teste::BaseServidor("servicos");
    } else {
      base_ = dir_ + "/alvo.fdb";
    }
    teste::CriaBase(base_, {"basico.sql"});
    s_.Database2.parametros() = teste::Parametros(base_);
    s_.Database2.abre();
    s_.eLogFilename = dir_ + "/Atualiza.txt";
  }
  std::string dir_, base_;
  teste::TelaTeste tela_;
  run::Servicos s_{tela_};
};

INSTANTIATE_TEST_SUITE_P(Modos, ServicosTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Servidor" : "Embutido"; });

TEST_P(ServicosTest, FailedStatementsAreCountedAndTheRunGoesOn) {
  EXPECT_TRUE(s_.ExecutaSQL("INSERT INTO CLIENTE (ID, NOME) VALUES (100, 'a')"));
  EXPECT_FALSE(s_.ExecutaSQL("INSERT INTO NAO_EXISTE VALUES (1)"));
  EXPECT_EQ(s_.vErrorsCount, 1);
  EXPECT_EQ(s_.vErrors, "1 errors");
  EXPECT_NE(s_.VErro_SQL.find("NAO_EXISTE"), std::string::npos) << s_.VErro_SQL;
  // All status lines of the server's message are kept.
  EXPECT_NE(s_.VErro_SQL.find('\n'), std::string::npos) << s_.VErro_SQL;
  const std::string primeira = s_.VErro_SQL;

  EXPECT_TRUE(s_.ExecutaSQL("INSERT INTO CLIENTE (ID, NOME) VALUES (101, 'b')"));
  EXPECT_EQ(s_.VErro_SQL, primeira);  // a success does not clear the message
  EXPECT_FALSE(s_.ExecutaSQL("INSERT INTO CLIENTE (ID) VALUES (100)"));  // duplicate key
  EXPECT_FALSE(s_.ExecutaSQL("CREATE UNIQUE INDEX UQ_DUP ON DUPLICADOS (A)"));
  EXPECT_EQ(s_.vErrorsCount, 3);
  EXPECT_EQ(s_.vErrors, "3 errors");
  EXPECT_EQ(tela_.errosMostrados, (std::vector<std::string>{"1 errors", "2 errors", "3 errors"}));
  s_.CommitWork();
  EXPECT_EQ(SemHora(s_.MemoLog), (std::vector<std::string>{"COMMIT WORK..."}));
  s_.Database2.fecha();
  s_.Database2.abre();
  EXPECT_EQ(Valor(s_.Database2, "SELECT COUNT(*) FROM CLIENTE WHERE ID IN (100, 101)"), "2");
}

TEST_P(ServicosTest, ScriptOnlyModeCollectsInsteadOfExecuting) {
  s_.VGeraArquivo = true;
  EXPECT_TRUE(s_.ExecutaSQL("DELETE FROM CLIENTE"));
  EXPECT_TRUE(s_.ExecutaSQL("INSERT INTO NAO_EXISTE VALUES (1);"));
  s_.CommitWork();
  EXPECT_EQ(s_.MemoSQL, (std::vector<std::string>{"DELETE FROM CLIENTE;", "INSERT INTO NAO_EXISTE VALUES (1);;",
                                                  "COMMIT WORK;"}));
  EXPECT_EQ(SemHora(s_.MemoLog), (std::vector<std::string>{"COMMIT WORK..."}));
  EXPECT_EQ(s_.vErrorsCount, 0);
  EXPECT_EQ(Valor(s_.Database2, "SELECT COUNT(*) FROM CLIENTE"), "3");
  // Mode "E" executes all the same.
  EXPECT_TRUE(s_.ExecutaSQL("DELETE FROM CLIENTE WHERE ID = 2", "E"));
  EXPECT_FALSE(s_.ExecutaSQL("DELETE FROM NAO_EXISTE", "E"));
  EXPECT_EQ(s_.vErrorsCount, 1);
  EXPECT_EQ(Valor(s_.Database2, "SELECT COUNT(*) FROM CLIENTE"), "2");
  EXPECT_EQ(s_.MemoSQL.size(), 3u);
}

TEST_P(ServicosTest, FailedCommitWritesThreeLogLines) {
  s_.Database2.fecha();
  s_.CommitWork();
  auto log = SemHora(s_.MemoLog);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "COMMIT WORK...");
  EXPECT_EQ(log[1], "Erro Gravando Alterações !!!");
  EXPECT_EQ(log[2], "*****Erro: " + s_.VErro_SQL);
  EXPECT_EQ(s_.vErrorsCount, 1);
}

TEST_P(ServicosTest, ContaRegistrosCountsEveryRow) {
  db::Consulta todos(s_.Database2, "SELECT * FROM CLIENTE");
  EXPECT_EQ(s_.ContaRegistros(todos), 3);
  db::Consulta nenhum(s_.Database2, "SELECT * FROM CLIENTE WHERE ID < 0");
  EXPECT_EQ(s_.ContaRegistros(nenhum), 0);
  // The query can be walked after counting.
  auto c = todos.abre();
  int n = 0;
  while (c.proxima()) ++n;
  EXPECT_EQ(n, 3);
}

TEST(Log, LineHasTheTimeAndTwoBlanks) {
  teste::TelaTeste tela;
  run::Servicos s(tela);
  s.AddLog("");
  s.AddLog("Atualizando Domínios...");
  ASSERT_EQ(s.MemoLog.size(), 2u);
  EXPECT_TRUE(std::regex_match(s.MemoLog[0], std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]  "))) << s.MemoLog[0];
  EXPECT_EQ(s.MemoLog[1].substr(8), "  Atualizando Domínios...");
  EXPECT_EQ(run::LinhaLog(7, 5, 3, "x"), "07:05:03  x");
}

TEST(Log, GravaLogWritesOnlyWhenChangedAndKeepsTheLogOnFailure) {
  teste::TelaTeste tela;
  run::Servicos s(tela);
  std::string dir = teste::DirTemp();
  s.eLogFilename = dir + "/Atualiza.txt";

  s.GravaLog();  // the first call writes even an empty log
  ASSERT_TRUE(fs::exists(s.eLogFilename));
  EXPECT_EQ(LeArquivo(s.eLogFilename), "");

  s.AddLog("um");
  s.AddLog(std::string("A\xE7\xE3o"));  // database text in Windows-1252
  s.GravaLog();
  std::string conteudo = LeArquivo(s.eLogFilename);
  EXPECT_TRUE(std::regex_match(conteudo, std::regex("..:..:..  um\r\n..:..:..  Ação\r\n"))) << conteudo;

  fs::remove(s.eLogFilename);
  s.GravaLog();  // nothing changed: not written again
  EXPECT_FALSE(fs::exists(s.eLogFilename));
  s.AddSQL("X;");  // a change of the script also counts
  s.GravaLog();
  EXPECT_TRUE(fs::exists(s.eLogFilename));

  s.AddLog("tres");
  s.eLogFilename = dir + "/nao/existe/Atualiza.txt";
  try {
    s.GravaLog();
    FAIL() << "gravou num diretório inexistente";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(s.eLogFilename), std::string::npos) << e.what();
  }
  EXPECT_FALSE(s.VGravouLog);
  EXPECT_EQ(s.MemoLog.size(), 3u);
  s.eLogFilename = dir + "/outro.txt";
  s.GravaLog();
  EXPECT_NE(LeArquivo(s.eLogFilename).find("tres\r\n"), std::string::npos);
}

// A server message of several lines in a CR LF file: every line of the log
// file ends in CR LF.
TEST(Log, EveryLineOfTheFileEndsInCrLfAlsoForMultiLineMessages) {
  teste::TelaTeste tela;
  run::Servicos s(tela);
  s.eLogFilename = teste::DirTemp() + "/Atualiza.txt";
  s.AddLog("Erro Criando Tabela T1");
  s.AddLog("*****Erro: unsuccessful metadata update\n-CREATE TABLE T1 failed\r\n-Table T1 already exists\rfim");
  s.AddLog(">>>>>SQL Executado: INSERT INTO T VALUES (1)\r\n");
  s.GravaLog();
  const std::string conteudo = LeArquivo(s.eLogFilename);
  for (size_t i = 0; i < conteudo.size(); ++i) {
    if (conteudo[i] == '\n') {
      EXPECT_TRUE(i > 0 && conteudo[i - 1] == '\r') << "LF sem CR na posição " << i;
    }
    if (conteudo[i] == '\r') {
      EXPECT_TRUE(i + 1 < conteudo.size() && conteudo[i + 1] == '\n') << "CR sem LF em " << i;
    }
  }
  EXPECT_NE(conteudo.find("  *****Erro: unsuccessful metadata update\r\n-CREATE TABLE T1 failed\r\n-Table T1 "
                          "already exists\r\nfim\r\n"),
            std::string::npos)
      << conteudo;
  // In memory the message stays one log line.
  EXPECT_EQ(s.MemoLog.size(), 3u);
  // The script keeps the statements' bytes.
  EXPECT_EQ(run::TextoLinhas({"A\nB;"}, false), "A\nB;\r\n");
}

// A write that fails when the file is closed (the last buffered bytes) gives
// the system's reason, not "Success": here the file size limit plays the
// full disk.
TEST(Log, AFailedWriteGivesTheSystemsReason) {
  const std::string dir = teste::DirTemp();
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    close(tubo[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{200, 200};
    setrlimit(RLIMIT_FSIZE, &r);
    std::string msg = "gravou";
    try {
      run::GravaLinhas(dir + "/Atualiza.txt", std::vector<std::string>(20, "uma linha do log de teste"), true);
    } catch (const std::exception& e) {
      msg = e.what();
    }
    (void)!write(tubo[1], msg.data(), msg.size());
    _exit(0);
  }
  close(tubo[1]);
  std::string msg;
  char buf[512];
  ssize_t n;
  while ((n = read(tubo[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
  close(tubo[0]);
  waitpid(filho, nullptr, 0);
  EXPECT_NE(msg.find(std::strerror(EFBIG)), std::string::npos) << msg;
  EXPECT_EQ(msg.find("Success"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Atualiza.txt"), std::string::npos) << msg;
  // Nothing half written is left behind.
  EXPECT_FALSE(fs::exists(dir + "/Atualiza.txt"));
  EXPECT_TRUE(fs::is_empty(dir));
}

// The log file is written again at every new step header, so a run that is
// killed leaves its trace up to its last step; a failure is shown once and
// the run goes on.
TEST(Log, TheLogFileIsKeptCurrentAtEveryStep) {
  teste::TelaTeste tela;
  run::Servicos s(tela);
  const std::string dir = teste::DirTemp();
  s.eLogFilename = dir + "/Atualiza.txt";
  s.AddLog("Atualizando Domínios...");
  s.MostraCabecalho("2 - Selecionando Tabelas (TABLES)");
  EXPECT_NE(LeArquivo(s.eLogFilename).find("Atualizando Domínios...\r\n"), std::string::npos);
  s.AddLog("Atualizando Tabelas...");
  s.MostraCabecalho("3 - Verificando Índices Secundários (INDEX)");
  EXPECT_NE(LeArquivo(s.eLogFilename).find("Atualizando Tabelas...\r\n"), std::string::npos);

  s.eLogFilename = dir + "/sumiu/Atualiza.txt";
  s.AddLog("x");
  s.MostraCabecalho("4 - Verificando Chaves Externas (Foreign Keys)....");
  s.AddLog("y");
  s.MostraCabecalho("5 - Selecionado Geradores de Sequência (Generators)");
  ASSERT_EQ(tela.informacoes.size(), 1u);
  EXPECT_NE(tela.informacoes[0].find("sumiu/Atualiza.txt"), std::string::npos) << tela.informacoes[0];
  EXPECT_THROW(s.GravaLog(), std::runtime_error);

  // Without a log file name (tests of the steps) nothing is written.
  run::Servicos semArquivo(tela);
  semArquivo.AddLog("z");
  semArquivo.MostraCabecalho("1 - Atualizando Domínios (DOMAIN)");
  EXPECT_FALSE(semArquivo.VGravouLog);
}

// The watchdog of the client layer reaches the front end through the run
// services while a statement waits for another connection's lock; the
// statement then fails like any failed statement, with a message that names
// the waiting.
TEST_P(ServicosTest, AStatementWaitingForALockFailsAfterTheConfiguredTimeAndTheScreenShowsTheWait) {
  class TelaEspera : public teste::TelaTeste {
   public:
    std::mutex mu;
    std::vector<std::string> esperas;
    void aguardando(const std::string& t) override {
      std::lock_guard<std::mutex> l(mu);
      esperas.push_back(t);
    }
  } tela;
  run::Servicos s(tela);
  auto p = teste::Parametros(base_);
  p.esperaBloqueio = 5;
  s.Database2.parametros() = p;
  s.Database2.abre();
  db::Conexao outra(teste::Parametros(base_));
  outra.abre();
  outra.executa("UPDATE CLIENTE SET NOME = 'de outro programa' WHERE ID = 1");

  EXPECT_FALSE(s.ExecutaSQL("DELETE FROM CLIENTE WHERE ID = 1"));
  EXPECT_EQ(s.vErrorsCount, 1);
  EXPECT_NE(s.VErro_SQL.find("aguardou 5 s por um bloqueio de outra conexão"), std::string::npos) << s.VErro_SQL;
  outra.executa("ROLLBACK");
  EXPECT_TRUE(s.ExecutaSQL("DELETE FROM CLIENTE WHERE ID = 1"));
  std::lock_guard<std::mutex> l(tela.mu);
  ASSERT_GE(tela.esperas.size(), 2u);
  EXPECT_NE(tela.esperas.front().find("Aguardando o servidor há 2 s"), std::string::npos) << tela.esperas.front();
  EXPECT_EQ(tela.esperas.back(), "");
}

}  // namespace
}  // namespace zyl
