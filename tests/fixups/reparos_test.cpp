// The guarded drops, the two key repairs, the catalogue changes made with
// DDL on Firebird 3, and the routines of single steps.
#include "fixups/reparos.h"

#include <gtest/gtest.h>

#include "fixups/base_correcoes.h"
#include "fixups/passos.h"
#include "refdata/referencia.h"

namespace zyl {
namespace {

// Initialisation follows declaration order, so x, built from the base fixture's s and e, must stay
// declared before r, which is built on x.
class Reparos : public teste::BaseCorrecoes {
 protected:
  fixups::Execucao x{s, e};
  fixups::Reparos r{x};
  // Commits the work on the target connection, Database2, so the checks after it run on finished
  // changes.
  void Confirma() { s.Database2.commit(); }
};

// Of the five drops only RUA2 exists, so it alone is logged and removed; the missing column,
// table, primary key and foreign key produce no log line and no error. Coluna returns an empty
// string for a column that is not there.
TEST_F(Reparos, DropsActOnlyOnObjectsThatExist) {
  r.ExcluiCampo("FCFO", "RUA2");
  r.ExcluiCampo("FCFO", "NAOEXISTE");
  r.ExcluiTabela("NAOEXISTE");
  r.ExcluiChavePrimaria("FCFO", "NAOEXISTE");
  r.ExcluiChaveEstrangeira("TMOV", "NAOEXISTE", "");
  Confirma();
  EXPECT_EQ(Log(), std::vector<std::string>{"Excluindo Campo RUA2 na Tabela FCFO"});
  EXPECT_EQ(Coluna("FCFO", "RUA2"), "");
}

TEST_F(Reparos, KeysAreDroppedWhenTheirColumnsDiffer) {
  // The fixture's key is on CODEMPRESA, IDSERVICOCRED: the other order.
  r.ExcluiChaveDiferente("TITMINVENTARIO", "PK_TITMINVENTARIO", "CODPRD,IDINVENTARIO,CODEMPRESA", false);
  // Same columns as the fixture's key but in another order: the key is dropped, so the comparison
  // is order-sensitive.
  r.ExcluiChaveDiferente("FSERVICOCREDITO", "PK_FSERVICOCREDITO", "IDSERVICOCRED,CODEMPRESA", false);
  // An empty column list with the last argument true still drops PKFRATEIO, as the log's second
  // line shows.
  r.ExcluiChaveDiferente("FLANRATCCUSTO", "PKFRATEIO", "", true);
  // GCOMPROMISSO keeps both of its keys afterwards, so this foreign key is left alone.
  r.ExcluiChaveEstrangeira("GCOMPROMISSO", "FK_GCOMPROMISSO_VEN", "CODVEN,CODEMPRESA");
  r.ExcluiChaveEstrangeira("TMOV", "FKTMOV1", "CODEMPRESA,CODCFO");
  Confirma();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Excluindo Chave Primaria PK_FSERVICOCREDITO na Tabela FSERVICOCREDITO",
                                             "Excluindo Chave Primaria PKFRATEIO na Tabela FLANRATCCUSTO",
                                             "Excluindo Chave Estrangeira (FK) FKTMOV1 na Tabela TMOV"}));
  // The TITMINVENTARIO key produced no log line and is still there.
  EXPECT_EQ(Chaves("TITMINVENTARIO").size(), 1u);
  EXPECT_TRUE(Chaves("FSERVICOCREDITO").empty());
  EXPECT_EQ(Chaves("GCOMPROMISSO").size(), 2u);
}

// The foreign key exists but not on FCFO, so the guarded drop goes ahead and the server rejects
// it; the failure is logged with the statement and counted once.
TEST_F(Reparos, AForeignKeyFoundUnderAnotherTableIsReportedWithItsStatement) {
  r.ExcluiChaveEstrangeira("FCFO", "FKTMOV1", "");
  EsperaFalha("Erro Excluindo Chave Estrangeira FKTMOV1", "ALTER TABLE FCFO DROP CONSTRAINT FKTMOV1");
  EXPECT_EQ(Log().front(), "Excluindo Chave Estrangeira (FK) FKTMOV1 na Tabela FCFO");
  EXPECT_EQ(s.vErrorsCount, 1);
}

// With TUSRTMV gone, the orphan cleanup on it fails, which is the single counted error. The key
// repair still finishes: GUSUPARAM keeps only user 7's row and GUSRPERMIS is dropped.
TEST_F(Reparos, UsersKeyRepairRemovesOrphansAndReportsEveryFailureWithItsStatement) {
  NoAlvoExecuta({"DROP TABLE TUSRTMV"});
  r.AjustaPKUsuarios();
  Confirma();
  auto log = Log();
  EXPECT_EQ(log.front(), "Analisando Primary Key da tabela GUSUARIOS.");
  // A cleanup whose result the repair does not look at still leaves its trace.
  auto it = std::find(log.begin(), log.end(),
                      ">>>>>SQL Executado: DELETE FROM TUSRTMV X WHERE X.IDUSU NOT IN (SELECT U.IDUSU FROM GUSUARIOS U "
                      "WHERE U.IDUSU=X.IDUSU)");
  ASSERT_NE(it, log.end());
  // it[1] is the log line right after the statement, and rfind at position 0 tests it as a prefix.
  EXPECT_EQ(it[1].rfind("*****Erro: ", 0), 0u);
  EXPECT_EQ(s.vErrorsCount, 1);
  EXPECT_TRUE(Chaves("GUSUARIOS").empty());
  EXPECT_EQ(NoAlvo("SELECT IDUSU FROM GUSUPARAM"), std::vector<std::string>{"7"});
  EXPECT_FALSE(TabelaExiste("GUSRPERMIS"));

  // Once a primary key on IDUSU is in place, a second repair finds nothing to do and writes no log
  // line.
  NovaPassada(false);
  NoAlvoExecuta({"ALTER TABLE GUSUARIOS ADD CONSTRAINT PKGUSUARIOS PRIMARY KEY (IDUSU)"});
  r.AjustaPKUsuarios();
  EXPECT_TRUE(Log().empty());
}

// On empty tables the key column is made NOT NULL in both tables without numbering any rows,
// TREDUCAOZ is left with no key, and no index named with the ZYLTMP prefix is left behind.
TEST_F(Reparos, EmptyClosingTablesGetTheKeyColumnAsWritten) {
  NoAlvoExecuta({"DELETE FROM TREDUCAOZITEM", "DELETE FROM TREDUCAOZ"});
  r.AjustaReducaoZ();
  Confirma();
  // Printing the log makes a failing count show which statements failed.
  EXPECT_EQ(s.vErrorsCount, 0) << ::testing::PrintToString(Log());
  EXPECT_TRUE(NaoNulo("TREDUCAOZ", "IDREDUCAOZ"));
  EXPECT_TRUE(NaoNulo("TREDUCAOZITEM", "IDREDUCAOZ"));
  EXPECT_TRUE(Chaves("TREDUCAOZ").empty());
  EXPECT_TRUE(NoAlvo("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING 'ZYLTMP'").empty());
}

// Dropping the item key beforehand makes the repair's own drop of it fail. Dropping DATAMOVIMENTO
// makes each item update fail, because its WHERE names that column.
TEST_F(Reparos, ClosingsAreNumberedPerCompanyAndEveryFailedRowIsReported) {
  // An item table without the date column: every item update fails.
  NoAlvoExecuta({"ALTER TABLE TREDUCAOZITEM DROP CONSTRAINT PK_TREDUCAOZITEM",
                 "ALTER TABLE TREDUCAOZITEM DROP DATAMOVIMENTO"});
  r.AjustaReducaoZ();
  Confirma();
  // Numbers restart for each company in date order: company 1 gets 1 for 2009-01-05 and 2 for
  // 2009-01-31, and company 2 gets 1. GAUTOINC then holds one above the last number used, 3 and 2.
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA || '|' || DATAMOVIMENTO || '|' || IDREDUCAOZ FROM TREDUCAOZ ORDER BY 1"),
            (std::vector<std::string>{"1|2009-01-05|1", "1|2009-01-31|2", "2|2009-01-05|1"}));
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA || '|' || VALOR FROM GAUTOINC ORDER BY 1"),
            (std::vector<std::string>{"1|3", "2|2"}));
  EsperaFalha("Erro excluindo Constraint PK_TREDUCAOZITEM",
              "ALTER TABLE TREDUCAOZITEM DROP CONSTRAINT PK_TREDUCAOZITEM");
  // The stored date 2009-01-05 is written into the update as '01/05/2009'.
  EsperaFalha("Erro Atualizando ID da Tabela TREDUCAOZITEM !",
              "UPDATE TREDUCAOZITEM set IDREDUCAOZ=1 where CODPONTOVENDA='01' and DATAMOVIMENTO='01/05/2009' and "
              "CODEMPRESA=1");
  EXPECT_EQ(ComecandoCom(Log(), "Erro Atualizando ID da Tabela TREDUCAOZITEM !").size(), 3u);
  // The column stays nullable: its rows could not be numbered.
  EXPECT_FALSE(NaoNulo("TREDUCAOZITEM", "IDREDUCAOZ"));
  // Five counted errors: one key drop, one for each of the three item rows, and the final SET NOT
  // NULL on the column that still holds NULLs.
  EXPECT_EQ(s.vErrorsCount, 1 + 3 + 1);  // the key, three rows, SET NOT NULL
  ASSERT_FALSE(tela.itens.empty());  // progress on the item bar
  // The item bar is sized to the three rows and ends on the third.
  EXPECT_EQ(tela.itens.back().maximo, 3);
  EXPECT_EQ(tela.itens.back().posicao, 3);
}

// Comandos returns DDL only for the listed columns that need the change: IDRELATORIO but not
// CODREL, two of the three TPROMITEM columns, and QTD but not the missing NAOEXISTE. After that
// DDL runs, each of the three yields nothing.
TEST_F(Reparos, SystemTableWritesBecomeDdlOnlyWhereTheColumnNeedsIt) {
  ASSERT_GE(x.versaoMotor(), 3);
  using A = fixups::AlteraCatalogo::Acao;
  using F = fixups::AlteraCatalogo::Filtro;
  const fixups::AlteraCatalogo nulo{A::Nulo, F::FlagUm, "GACOESREL", {"IDRELATORIO", "CODREL"}};
  const fixups::AlteraCatalogo naoNulo{A::NaoNulo, F::FlagNulo, "TPROMITEM", {"IDPROMOCAO", "CODPRD", "CODEMPRESA"}};
  const fixups::AlteraCatalogo dominio{A::Dominio, F::Todos, "TPRODCOMPOS", {"QTD", "NAOEXISTE"}, "DNUMERO"};
  EXPECT_EQ(x.Comandos("X", nulo), std::vector<std::string>{"ALTER TABLE GACOESREL ALTER IDRELATORIO DROP NOT NULL"});
  EXPECT_EQ(x.Comandos("X", naoNulo), (std::vector<std::string>{"ALTER TABLE TPROMITEM ALTER IDPROMOCAO SET NOT NULL",
                                                                 "ALTER TABLE TPROMITEM ALTER CODPRD SET NOT NULL"}));
  EXPECT_EQ(x.Comandos("X", dominio), std::vector<std::string>{"ALTER TABLE TPRODCOMPOS ALTER QTD TYPE DNUMERO"});
  for (const auto* a : {&nulo, &naoNulo, &dominio})
    for (const auto& sql : x.Comandos("X", *a)) x.D(sql);
  for (const auto* a : {&nulo, &naoNulo, &dominio}) EXPECT_TRUE(x.Comandos("X", *a).empty());
  // A column holding NULLs cannot be made NOT NULL: the statement itself fails.
  NoAlvoExecuta({"INSERT INTO TPROMOCAO (IDPROMOCAO) VALUES (NULL)"});
  // A column holding a NULL still gets its SET NOT NULL statement; running it throws db::Erro and
  // leaves the column nullable.
  const fixups::AlteraCatalogo promocao{A::NaoNulo, F::FlagNulo, "TPROMOCAO", {"IDPROMOCAO"}};
  auto sqls = x.Comandos("X", promocao);
  ASSERT_EQ(sqls.size(), 1u);
  EXPECT_THROW(x.D(sqls[0]), db::Erro);
  EXPECT_FALSE(NaoNulo("TPROMOCAO", "IDPROMOCAO"));
}

// Because the new column is never added, each step skips its later DROP with a logged notice. The
// old data (OBS, QTDUNIDADE_TMP) survives both the 13.04.04 step and the 13.05.02 step.
TEST_F(Reparos, AFailedCopyKeepsTheOldColumnAndItsData) {
  // The new column cannot be added (its domain is missing), so the copy fails
  // and the old column is not dropped.
  NoAlvoExecuta({"DROP DOMAIN DNUMERO6", "ALTER TABLE FCFOHISTCRED ADD OBSERVACAO INTEGER"});
  VersaoAlvo("13.04.04");
  Antes();
  EXPECT_EQ(NoAlvo("SELECT OBS FROM FCFOHISTCRED"), std::vector<std::string>{"credito liberado"});
  EXPECT_TRUE(Contem(Log(), "Comando não executado, pois um comando anterior do mesmo passo falhou:  ALTER TABLE "
                            "FCFOHISTCRED DROP OBS"));
  VersaoAlvo("13.05.02");
  Depois();
  EXPECT_EQ(NoAlvo("SELECT QTDUNIDADE_TMP FROM TITMNFECFO"), std::vector<std::string>{"3.25"});
  EXPECT_TRUE(Contem(Log(), "Comando não executado, pois um comando anterior do mesmo passo falhou: ALTER TABLE "
                            "TITMNFECFO DROP QTDUNIDADE_TMP"));
  // FREFCOM has no OBSERVACAO here: its OBS stays, FREFPES is moved.
  NoAlvoExecuta({"ALTER TABLE FREFPES ADD OBSERVACAO VARCHAR(100)"});
  // FREFCOM lacks the new column, so its copy fails and is logged but not checked. FREFPES has the
  // column, so its data moves and OBS is dropped.
  VersaoAlvo("13.09.03");
  Depois();
  EXPECT_EQ(NoAlvo("SELECT OBS FROM FREFCOM"), std::vector<std::string>{"referencia comercial"});
  // The copy's result is not examined by the step, yet its failure is logged.
  auto log = Log();
  auto it = std::find(log.begin(), log.end(), ">>>>>SQL Executado: UPDATE FREFCOM SET OBSERVACAO = OBS;");
  ASSERT_NE(it, log.end());
  EXPECT_EQ(it[1].rfind("*****Erro: ", 0), 0u);
  EXPECT_EQ(NoAlvo("SELECT OBSERVACAO FROM FREFPES"), std::vector<std::string>{"referencia pessoal"});
  EXPECT_EQ(Coluna("FREFPES", "OBS"), "");
}

// Each user gets one row for system E and then one for F, with its control value computed by
// ValorControle on "1", the user and the system. Users come out in read order 7, 9, 11, 8. The
// second Depois adds nothing: still 4 × 2 = 8 rows.
TEST_F(Reparos, PermissionsAreFilledOnlyWhenEmptyInUserOrder) {
  auto Esperado = [](std::vector<std::string> usuarios) {
    std::vector<std::string> r;
    for (const auto& u : usuarios)
      for (const char* sistema : {"E", "F"})
        r.push_back("1|" + u + "|" + sistema + "|" + std::to_string(refdata::ValorControle("1" + u + sistema)));
    return r;
  };
  NoAlvoExecuta({"INSERT INTO GUSUARIOS (IDUSU) VALUES (8)"});
  VersaoAlvo("02.09.01");
  Depois();
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA || '|' || IDUSU || '|' || SISTEMA || '|' || CONTROLE FROM GUSUPERMIS"),
            Esperado({"7", "9", "11", "8"}));  // in the order the users are read
  Depois();
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM GUSUPERMIS"), std::vector<std::string>{"8"});
}

// TMOVCOMPL already has a dictionary row, so only CAMPO1 remains there. TCNTCOMPL, which had none,
// gets its two key columns as dtInteger with flags TTTTF. TLOTECOMPL gets no rows.
TEST_F(Reparos, ComplementKeysAreRegisteredOnlyForTablesWithoutDictionaryRows) {
  NoAlvoExecuta({"INSERT INTO RB_FIELD (TABLE_NAME, FIELD_NAME, FIELD_ALIAS) VALUES ('TMOVCOMPL', 'CAMPO1', 'Meu')"});
  fixups::RegistraCamposCompl(x);
  Confirma();
  EXPECT_EQ(NoAlvo("SELECT FIELD_NAME FROM RB_FIELD WHERE TABLE_NAME = 'TMOVCOMPL'"), std::vector<std::string>{"CAMPO1"});
  EXPECT_EQ(NoAlvo("SELECT FIELD_NAME || '|' || FIELD_ALIAS || '|' || DATATYPE || '|' || SELECTABLE || SEARCHABLE || "
                   "SORTABLE || AUTOSEARCH || MANDATORY FROM RB_FIELD WHERE TABLE_NAME = 'TCNTCOMPL' ORDER BY 1"),
            (std::vector<std::string>{"CODEMPRESA|Codigo_Empresa|dtInteger|TTTTF", "IDCNT|ID_Contrato|dtInteger|TTTTF"}));
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM RB_FIELD WHERE TABLE_NAME = 'TLOTECOMPL'"), std::vector<std::string>{"0"});
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM RB_FIELD"), std::vector<std::string>{"16"});
}

}  // namespace
}  // namespace zyl
