// The removal of keys and secondary indices, run directly and in
// script-only mode, on a target holding every kind of key.
#include "run/remocao.h"

#include <gtest/gtest.h>

#include "cenario_atualizacao.h"

namespace zyl::teste {
namespace {

// Each test builds its target from atualizacao_chaves.sql and opens it as Database2, the
// connection RemoveChavesIndices works on.
class RemocaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = DirTemp() + "/alvo.fdb";
    CopiaDeModelo({"atualizacao_chaves.sql"}, base_);
    s.Database2.parametros() = Parametros(base_);
    s.Database2.abre();
  }
  // Primary, unique and foreign key names of user tables only (system flag 0), sorted, read
  // through a separate connection.
  Linhas Chaves() {
    return NaBase(base_,
                                  "SELECT TRIM(C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN "
                                  "RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE "
                                  "R.RDB$SYSTEM_FLAG = 0 AND C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', "
                                  "'FOREIGN KEY') ORDER BY 1");
  }
  // Index names of user tables only, sorted.
  Linhas Indices() {
    return NaBase(base_,
                                  "SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I JOIN RDB$RELATIONS R ON "
                                  "R.RDB$RELATION_NAME = I.RDB$RELATION_NAME WHERE R.RDB$SYSTEM_FLAG = 0 ORDER BY 1");
  }
  // Names the server gave the constraints declared without one.
  Linhas Geradas(const std::string& tipo) {
    // `tipo` is spliced into the SQL text; only names starting with INTEG are returned.
    return NaBase(base_, "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                         "RDB$CONSTRAINT_TYPE = '" + tipo + "' AND RDB$CONSTRAINT_NAME STARTING "
                                         "WITH 'INTEG' ORDER BY 1");
  }

  std::string base_;
  TelaAtualizacao tela;
  run::Servicos s{tela};
};

TEST_F(RemocaoTest, DropsForeignKeysNamedKeysAndSecondaryIndicesOfUserTablesOnly) {
  // The schema has exactly one primary key and one foreign key declared without a name.
  const Linhas pkGerada = Geradas("PRIMARY KEY");
  const Linhas fkGerada = Geradas("FOREIGN KEY");
  ASSERT_EQ(pkGerada.size(), 1u);
  ASSERT_EQ(fkGerada.size(), 1u);

  run::RemoveChavesIndices(s);
  s.Database2.fecha();

  // System tables are not listed: nothing failed.
  EXPECT_EQ(s.vErrorsCount, 0) << s.VErro_SQL;
  // Only the server-named primary key stays (with its index).
  EXPECT_EQ(Chaves(), pkGerada);
  // The only index left is the one behind the server-named primary key.
  EXPECT_EQ(Indices(), NaBase(base_, "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                                    "WHERE RDB$CONSTRAINT_NAME = '" + pkGerada[0] + "'"));
  EXPECT_EQ(SemHora(s.MemoLog), (Linhas{"COMMIT WORK...", "Apagando Indices Secundários..."}));
  // Status lines appear in this order: foreign keys are selected and dropped, then primary keys,
  // then secondary indices.
  EXPECT_EQ(tela.statuses, (Linhas{"Selecionado Chaves Estrangeiras...", "Apagando Chaves Estrangeiras...",
                                   "Apagando Chaves Primarias...", "Selecionado Índices Secundários...",
                                   "Apagando Índices Secundários..."}));
}

TEST_F(RemocaoTest, ScriptOnlyModeListsEveryRemovalAndKeepsTheTarget) {
  const std::string fkGerada = Geradas("FOREIGN KEY").at(0);
  const Linhas chaves = Chaves(), indices = Indices();
  // With VGeraArquivo set, the drops go to MemoSQL and the target keeps every key and index.
  s.VGeraArquivo = true;
  run::RemoveChavesIndices(s);
  s.Database2.fecha();

  EXPECT_EQ(Chaves(), chaves);
  EXPECT_EQ(Indices(), indices);
  // Foreign keys come first, then named primary and unique keys, then COMMIT WORK, then the index
  // drops; the server-named primary key is not listed, as it is kept in direct mode too.
  EXPECT_EQ(s.MemoSQL, (Linhas{"ALTER TABLE FILHO DROP CONSTRAINT FK_FILHO_CODPAI;",
                               "ALTER TABLE FILHO DROP CONSTRAINT FK_FILHO_PAI;",
                               "ALTER TABLE FILHO DROP CONSTRAINT " + fkGerada + ";",
                               "ALTER TABLE FILHO DROP CONSTRAINT PK_FILHO;",
                               "ALTER TABLE PAI DROP CONSTRAINT PK_PAI;",
                               "ALTER TABLE PAI DROP CONSTRAINT UK_PAI_CODIGO;",
                               "COMMIT WORK;",
                               "DROP INDEX IDX_AVULSA_DESCR;",
                               "DROP INDEX IDX_FILHO_ID;"}));
  // Writing the script alone counts no errors.
  EXPECT_EQ(s.vErrorsCount, 0);
}

}  // namespace
}  // namespace zyl::teste
