// Tables left without a format by an interrupted creation: found, reported,
// and (empty, known to the reference) created again from the reference.
#include "run/tabelas_incompletas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "run/servicos.h"
#include "schema/estrutura.h"
#include "testsupport/fixtures.h"
#include "testsupport/sem_formato.h"

namespace zyl {
namespace {

using teste::Valor;

// Both databases are built from the same scripts, so the reference knows ZZ_VAZIA and ZZ_CHEIA.
// The target also gets ZZ_SO_ALVO, which the reference lacks, and two rows in ZZ_CHEIA. All three
// tables then lose their format in the target only.
class TabelasIncompletasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = teste::DirTemp();
    ref_ = dir_ + "/ref.fdb";
    alvo_ = dir_ + "/alvo.fdb";
    teste::CriaBase(ref_, {"aplicacao.sql", "h1_incompletas.sql"});
    teste::CriaBase(alvo_, {"aplicacao.sql", "h1_incompletas.sql"});
    {
      // This separate connection is closed before TiraFormato touches the file and before the
      // services open their own connections.
      db::Conexao c(teste::Parametros(alvo_));
      c.abre();
      c.executa("CREATE TABLE ZZ_SO_ALVO (X INTEGER)");
      c.executa("INSERT INTO ZZ_CHEIA VALUES (1, 'do cliente')");
      c.executa("INSERT INTO ZZ_CHEIA VALUES (2, 'também')");
      c.fecha();
    }
    // TiraFormato must report one changed table for each name; the ASSERT stops the setup at the
    // first table it did not strip.
    for (const char* t : {"ZZ_VAZIA", "ZZ_CHEIA", "ZZ_SO_ALVO"}) ASSERT_EQ(teste::TiraFormato(alvo_, t), 1) << t;
    // Database1 is always the reference and Database2 the target; the helpers below read only the
    // log, with the times removed.
    s_.Database1.parametros() = teste::Parametros(ref_);
    s_.Database2.parametros() = teste::Parametros(alvo_);
    s_.Database1.abre();
    s_.Database2.abre();
  }
  std::vector<std::string> Log() const { return teste::SemHora(s_.MemoLog); }
  bool NoLog(const std::string& linha) const {
    auto l = Log();
    return std::find(l.begin(), l.end(), linha) != l.end();
  }
  std::string dir_, ref_, alvo_;
  teste::TelaTeste tela_;
  run::Servicos s_{tela_};
};

// A stripped table keeps its relation row and its two fields in the catalogue, so only the null
// RDB$FORMAT shows it; an insert into it raises db::Erro.
TEST_F(TabelasIncompletasTest, TheFixtureTableIsUnusableAndItsCatalogueLooksComplete) {
  EXPECT_EQ(Valor(s_.Database2, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZZ_VAZIA' AND "
                                "RDB$FORMAT IS NULL"),
            "1");
  EXPECT_EQ(Valor(s_.Database2, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ZZ_VAZIA'"),
            "2");
  EXPECT_THROW(s_.Database2.executa("INSERT INTO ZZ_VAZIA (ID, NOME) VALUES (1, 'x')"), db::Erro);
}

// The tables come back ordered by name, each with its row count (ZZ_CHEIA 2, the others 0). The
// intact reference has none.
TEST_F(TabelasIncompletasTest, TheyAreFoundWithTheirRows) {
  auto t = run::TabelasIncompletas(s_.Database2);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].nome, "ZZ_CHEIA");
  EXPECT_EQ(t[0].linhas, 2);
  EXPECT_EQ(t[1].nome, "ZZ_SO_ALVO");
  EXPECT_EQ(t[1].linhas, 0);
  EXPECT_EQ(t[2].nome, "ZZ_VAZIA");
  EXPECT_EQ(t[2].linhas, 0);
  EXPECT_TRUE(run::TabelasIncompletas(s_.Database1).empty());
}

// The empty table the reference has is dropped, and the pipeline creates it
// again from the reference, with its key and index; the table with rows and
// the one the reference lacks are kept and reported.
TEST_F(TabelasIncompletasTest, AnEmptyOneIsCreatedAgainFromTheReference) {
  // In an updating run only ZZ_VAZIA is dropped, being both empty and known to the reference.
  // ZZ_CHEIA (2 rows) and ZZ_SO_ALVO (absent from the reference) are kept, logged, and cost no
  // error.
  s_.VAtualizando = true;
  auto excluidas = run::ReparaTabelasIncompletas(s_);
  EXPECT_EQ(excluidas, std::vector<std::string>{"ZZ_VAZIA"});
  for (const char* l : {"Tabela incompleta (sem formato; sua criação foi interrompida): ZZ_VAZIA",
                        "Tabela incompleta (sem formato; sua criação foi interrompida): ZZ_CHEIA",
                        "Tabela incompleta (sem formato; sua criação foi interrompida): ZZ_SO_ALVO",
                        "Tabela ZZ_CHEIA contém 2 registro(s): mantida como está; corrija-a manualmente.",
                        "Tabela ZZ_SO_ALVO não existe na base de referência: mantida como está.",
                        "Excluindo Tabela incompleta ZZ_VAZIA para criá-la de novo a partir da referência"})
    EXPECT_TRUE(NoLog(l)) << l;
  EXPECT_EQ(s_.vErrorsCount, 0);

  // The ordinary structure update then recreates the dropped table from the reference. A fresh
  // connection checks the insert, the primary key, the index and that ZZ_CHEIA's rows survive.
  schema::Estrutura e(s_);
  e.AtualizaEstrutura();
  s_.Database2.fecha();
  db::Conexao c(teste::Parametros(alvo_));
  c.abre();
  c.executa("INSERT INTO ZZ_VAZIA (ID, NOME) VALUES (1, 'nova')");
  EXPECT_EQ(Valor(c, "SELECT NOME FROM ZZ_VAZIA"), "nova");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'ZZ_VAZIA' AND "
                     "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
            "1");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_ZZ_VAZIA_NOME'"), "1");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM ZZ_CHEIA"), "2");  // the customer's rows stay
  // ZZ_CHEIA and ZZ_SO_ALVO are still incomplete after the repair.
  EXPECT_TRUE(run::TabelasIncompletas(c).size() == 2u);
}

TEST_F(TabelasIncompletasTest, ADifferenceRunOnlyReportsThem) {
  // In difference-only mode nothing is dropped: the script holds no DROP (an empty script also
  // passes) and all three tables stay incomplete.
  s_.VGeraArquivo = true;
  EXPECT_TRUE(run::ReparaTabelasIncompletas(s_).empty());
  EXPECT_TRUE(NoLog("Apenas verificar Diferença: a tabela ZZ_VAZIA não foi excluída nem criada de novo."));
  EXPECT_TRUE(s_.MemoSQL.empty() || std::none_of(s_.MemoSQL.begin(), s_.MemoSQL.end(), [](const std::string& l) {
                return l.find("DROP") != std::string::npos;
              }));
  EXPECT_EQ(run::TabelasIncompletas(s_.Database2).size(), 3u);
}

}  // namespace
}  // namespace zyl
