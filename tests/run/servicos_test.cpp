// The update log and the statement runner against real databases.
#include "run/servicos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace zyl
