// The frame of the fix-ups: gates, statements through the runner versus
// direct ones, guards, the operation's handler, the early stop and
// script-only mode.
#include <gtest/gtest.h>

#include "fixups/base_correcoes.h"
#include "support/utils.h"

namespace zyl {
namespace {

// Adds nothing to the fixture, so every test here runs on the embedded target.
class Correcoes : public teste::BaseCorrecoes {};

TEST_F(Correcoes, GatesChooseTheStepsByTheTargetVersion) {
  // 14.09.01: only step 38 of BeforeUpdate.
  VersaoAlvo("14.09.01");
  // Only BeforeUpdate runs; the three lengths show which gated steps changed the target at this
  // version.
  Antes();
  EXPECT_EQ(Tamanho("TPRODUTO", "NUMNOFABRIC"), 40);
  EXPECT_EQ(Tamanho("TMOVITENS", "CAMPOLIVRE"), 20);  // step 37 did not run
  EXPECT_EQ(Tamanho("FCFO", "BAIRRO"), 30);           // nor step 27

  // Each case sets one version, runs one phase, and expects its marker in the log exactly when the
  // gated step ran; the markers are failures this fixture provokes, so a skipped step leaves no
  // trace.
  struct Caso {
    const char* versao;
    bool antes;  // true: BeforeUpdate, false: AfterUpdate
    const char* marca;  // an error line that the gated step logs on this fixture
    bool roda;
  } casos[] = {
      // Step 14 of AfterUpdate: only in its window (TNFECFO does not exist here).
      {"10.10.02", false, "Erro atualizando campo NNF da Tabela TNFECFO !", true},
      {"10.10.01", false, "Erro atualizando campo NNF da Tabela TNFECFO !", true},
      {"10.10.00", false, "Erro atualizando campo NNF da Tabela TNFECFO !", false},
      {"10.10.03", false, "Erro atualizando campo NNF da Tabela TNFECFO !", false},
      // Step 16 of AfterUpdate is below 12.10.02 (TNFEMUNICIPAL is dropped so that it shows).
      {"12.10.01", false, "Erro atualizando campo PROTOCOLO da Tabela TNFEMUNICIPAL !", true},
      {"12.10.02", false, "Erro atualizando campo PROTOCOLO da Tabela TNFEMUNICIPAL !", false},
      // Step 22 of BeforeUpdate is at most 10.09.02 (the index is dropped first).
      {"10.09.02", true, "Erro excluindo Indice TPRODCFO_IDX1 !", true},
      {"10.09.03", true, "Erro excluindo Indice TPRODCFO_IDX1 !", false},
  };
  // Dropped after the first block, so steps 22 and 16 fail and log their markers whenever they
  // run.
  NoAlvoExecuta({"DROP INDEX TPRODCFO_IDX1", "DROP TABLE TNFEMUNICIPAL"});
  for (const auto& c : casos) {
    VersaoAlvo(c.versao);
    if (c.antes)
      Antes();
    else
      Depois();
    // Log() must hold only the current pass, or a marker from an earlier case would satisfy a
    // later one; e.g. 10.10.00 and 10.10.03 lie outside step 14's window and must show no TNFECFO
    // line.
    EXPECT_EQ(Contem(Log(), c.marca), c.roda) << c.versao << " " << c.marca;
  }
}

TEST_F(Correcoes, Step3RunsAtMost3_10_01AsPaddedAndChangesTheColumnWithDdl) {
  // The gate compares the version padded to two digits, so 3.10.02 counts as 03.10.02, above step
  // 3's limit, and QTD keeps its domain; at 3.10.01 the step switches it to DNUMERO.
  VersaoAlvo("3.10.02");  // read as 03.10.02
  Antes();
  EXPECT_NE(Coluna("TPRODCOMPOS", "QTD").substr(Coluna("TPRODCOMPOS", "QTD").rfind(' ') + 1), "DNUMERO");
  VersaoAlvo("3.10.01");
  Antes();
  EXPECT_EQ(Coluna("TPRODCOMPOS", "QTD").substr(Coluna("TPRODCOMPOS", "QTD").rfind(' ') + 1), "DNUMERO");
}

TEST_F(Correcoes, ARunnerFailureIsLoggedAndTheStepGoesOn) {
  // Without the column the first runner statement of the step fails; the step must log it and
  // still run the GFILIAL statement that follows.
  NoAlvoExecuta({"ALTER TABLE GEMPRESA DROP NOMEFANTASIA"});
  VersaoAlvo("11.09.05");
  Antes();
  EsperaFalha("Erro Alterando tipo do campo NOMEFANTASIA da table GEMPRESA !",
              "ALTER TABLE GEMPRESA ALTER NOMEFANTASIA TYPE VARCHAR(60)");
  EXPECT_EQ(Tamanho("GFILIAL", "NOMEFANTASIA"), 60);  // the next statement ran
  // The newer post-update steps carry their own prefix.
  NoAlvoExecuta({"DROP TABLE TSNGPC"});
  VersaoAlvo("13.04.04");
  Depois();
  EsperaFalha("Erro alterando temanho do campo NUMLOTE da Tabela TSNGPC !",
              "ALTER TABLE TSNGPC ALTER COLUMN NUMLOTE TYPE VARCHAR(30)", "Erro AfterUpdate-> ");
}

TEST_F(Correcoes, AnUnguardedDirectFailureEndsBeforeUpdate) {
  // Without BAIRROPGTO an unguarded direct statement of BeforeUpdate fails; Antes returns 1 and
  // the phase stops there.
  NoAlvoExecuta({"ALTER TABLE FCFO DROP BAIRROPGTO"});
  VersaoAlvo("11.05.04");
  EXPECT_EQ(Antes(), 1);
  auto erros = ComecandoCom(Log(), "Erro BeforeUpdate()->");
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_NE(erros[0].find("BAIRROPGTO"), std::string::npos) << erros[0];
  // Checks on both sides of the failure: the earlier change stays, step 28 and the tail never ran,
  // and the failure is the last line logged.
  EXPECT_EQ(Tamanho("FCFO", "BAIRROENTREGA"), 40);      // before the failure
  EXPECT_EQ(Coluna("TTIPOMOV", "SOLICITAENDENTREGA").substr(0, 2), "14");  // step 28: not run
  EXPECT_TRUE(TabelaExiste("TART"));                    // the tail: not run
  EXPECT_EQ(Log().back(), erros[0]);
}

TEST_F(Correcoes, AnUnguardedDirectFailureEndsAfterUpdateBeforeTheVersionWrite) {
  NoAlvoExecuta({"DELETE FROM GUSUPERMIS"});
  VersaoAlvo("09.11.04");
  EXPECT_EQ(Depois(), 1);  // no RB_ITEM: the trigger cannot be created
  auto erros = ComecandoCom(Log(), "Erro AfterUpdate()->");
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_NE(erros[0].find("RB_ITEM"), std::string::npos) << erros[0];
  // The stop comes before the version write, yet the updating flag is cleared and GDIVERSOS keeps
  // 09.11.04.
  EXPECT_FALSE(s.VAtualizando);
  EXPECT_EQ(NoAlvo("SELECT VERSAO_BASE FROM GDIVERSOS"), std::vector<std::string>{"09.11.04"});
  EXPECT_EQ(Log().back(), erros[0]);
}

TEST_F(Correcoes, GuardsReportInTheirOwnWordsAndTheOperationGoesOn) {
  // Each drop breaks one guarded statement of BeforeUpdate or AfterUpdate, so the guard's own
  // message appears instead of the generic one.
  NoAlvoExecuta({"ALTER TABLE GSOLICITACAO DROP TEXTO", "ALTER TABLE FEXTRATO DROP CODCFO",
                 "ALTER TABLE GAUDITORIA DROP CODEMPRESA", "ALTER TABLE TPRODIMAGEM DROP CONSTRAINT PKTPRODIMAGEM",
                 "ALTER TABLE TMOVITEMCOMPOS DROP CONSTRAINT PKTMOVITEMCOMPOS"});
  VersaoAlvo("02.07.05");
  Antes();
  auto log = Log();
  EXPECT_TRUE(Contem(log, "Erro Alterando Campo \"TEXTO\" da Tabela GSOLICITACAO para VARCHAR(250) !!"));
  // The FEXTRATO guard appends the error's detail after its fixed text, so the line is longer than
  // the prefix.
  auto fextrato = ComecandoCom(log, "Erro Alterando Tabela FEXTRATO !!\r\n");
  ASSERT_EQ(fextrato.size(), 1u);
  EXPECT_GT(fextrato[0].size(), std::string("Erro Alterando Tabela FEXTRATO !!\r\n").size());
  EXPECT_EQ(Tamanho("GSOLICITACAO", "OPCAO"), 255);  // step 20 ran
  // No generic BeforeUpdate line: guarded failures do not stop the phase.
  EXPECT_TRUE(ComecandoCom(log, "Erro BeforeUpdate()->").empty());

  // AfterUpdate: an OK box (also logged) for steps 5 and 6, the log for step 8.
  Depois();
  log = Log();
  // OK-box messages land in tela.informacoes in the order the steps ran.
  EXPECT_EQ(tela.informacoes, (std::vector<std::string>{"Erro excluindo chave primaria da tabela TPRODIMAGEM. Verifique !",
                                                        "Erro Atualizando tabela de auditoria !"}));
  EXPECT_TRUE(Contem(log, "Erro excluindo chave primaria da tabela TPRODIMAGEM. Verifique !"));
  EXPECT_TRUE(Contem(log, "Erro Atualizando tabela de auditoria !"));
  EXPECT_TRUE(Chaves("TPRODIMAGEM").empty());  // the rest of the block was skipped
  // Step 8: the drop fails, the add still runs.
  EXPECT_EQ(ComecandoCom(log, "Erro AfterUpdate()->").size(), 2u);  // step 8's drop, then the trigger
  EXPECT_TRUE(Contem(Chaves("TMOVITEMCOMPOS"), "PKTMOVITEMCOMPOS PRIMARY KEY CODEMPRESA,IDMOV,NSEQ,CODPRD,SEQCOMPOS"));
}

TEST_F(Correcoes, EarlyStopAsksOnlyForTheReleaseThatNeedsTheConversion) {
  // With the reference at 02.08.02, BeforeUpdate warns about the 02.08.03 conversion and asks
  // whether to stop; the prepared answer true ends it before any change.
  VersaoReferencia("02.08.02");
  const auto antes = Metadados();
  tela.respostas = {true};
  {
    NovaPassada(false);
    fixups::Correcoes c(s, e);
    EXPECT_FALSE(c.BeforeUpdate());
  }
  ASSERT_EQ(tela.informacoes.size(), 1u);
  EXPECT_EQ(tela.informacoes[0],
            "Antes de Atualizar a Base de Dados é altamente recomendável executar o programa da conversão da versão "
            "02.08.03 !\rFeche o Programa de Atualização e execute o programa Migra_2802.exe antes de continuar !\r"
            "Qualquer dúvida entrar em contado com a ZYL Zuvududo !");
  EXPECT_EQ(tela.perguntas, std::vector<std::string>{"Deseja encerrar o Programa Agora ?"});
  // Closes the open transaction so the snapshot reads committed metadata; an equal snapshot and an
  // empty log show that nothing ran.
  s.Database2.commit();
  EXPECT_EQ(Metadados(), antes);
  EXPECT_TRUE(Log().empty());

  tela.respostas = {false};
  Antes();
  // tela keeps questions across passes, so two means the question came again, was answered No, and
  // the steps then ran.
  EXPECT_EQ(tela.perguntas.size(), 2u);
  EXPECT_EQ(Tamanho("TTB1", "CAMPOLIVRE"), 40);  // No: the steps ran

  // With the reference at 02.08.03 the question is not asked, so the count stays at 2.
  VersaoReferencia("02.08.03");
  VersaoAlvo("02.07.05");
  Antes();
  EXPECT_EQ(tela.perguntas.size(), 2u);
}

TEST_F(Correcoes, AScriptOnlyRunLeavesTheTargetAsItWasAndWritesNoPassword) {
  // Data a real run would write, read before and after to prove the script-only run left it alone.
  auto dados = [&] {
    std::vector<std::string> r;
    for (const char* sql : {"SELECT VERSAO_BASE FROM GDIVERSOS", "SELECT COALESCE(SENHA, '-') FROM GUSUARIOS",
                            "SELECT COUNT(*) FROM GUSUPERMIS", "SELECT COUNT(*) FROM GAUTOINC",
                            "SELECT STATUSLAN FROM FLAN", "SELECT OBS FROM FREFCOM", "SELECT COUNT(*) FROM GUSUPARAM",
                            "SELECT COUNT(*) FROM GPARAMETROS", "SELECT COUNT(*) FROM RB_FIELD"}) {
      auto v = NoAlvo(sql);
      r.insert(r.end(), v.begin(), v.end());
    }
    return r;
  };
  const auto metadados = Metadados();
  const auto antes = dados();
  // A script-only run reports no failure and changes neither metadata nor data; its statements,
  // the version write and the closings numbering among them, end up in MemoSQL.
  EXPECT_EQ(Atualiza(true), 0);
  EXPECT_EQ(Metadados(), metadados);
  EXPECT_EQ(dados(), antes);
  EXPECT_TRUE(Contem(s.MemoSQL, "ALTER TABLE GCAMPOSCOMPL ALTER COLUMN VALORDEF TYPE VARCHAR(200);"));
  EXPECT_TRUE(Contem(s.MemoSQL, "ALTER TABLE GACOESREL ALTER IDRELATORIO DROP NOT NULL;"));
  EXPECT_TRUE(Contem(s.MemoSQL, "UPDATE GDIVERSOS SET VERSAO_BASE = '14.10.01';"));
  EXPECT_TRUE(Contem(s.MemoSQL, "UPDATE TREDUCAOZ set IDREDUCAOZ=2 where CODPONTOVENDA='01' and "
                                "DATAMOVIMENTO='01/31/2009' and CODEMPRESA=1;"));
  // Neither MemoSQL nor MemoLog may hold the password in plain or encoded form, nor any SET SENHA
  // statement.
  const std::string md5 = support::GetMd5(support::CriptBin("abc123"));
  for (const auto* linhas : {&s.MemoSQL, &s.MemoLog})
    for (const auto& l : *linhas) {
      EXPECT_EQ(l.find("abc123"), std::string::npos) << l;
      EXPECT_EQ(l.find(md5), std::string::npos) << l;
      EXPECT_EQ(l.find("SET SENHA"), std::string::npos) << l;
    }
}

TEST_F(Correcoes, OnACleanTargetTheTailOnlyLooksAndLogsNothing) {
  // A fresh target from the application script alone, swapped in for s.Database2 by closing,
  // re-pointing and reopening the connection.
  std::string dir = teste::DirTemp();
  teste::CriaBase(dir + "/limpa.fdb", {"aplicacao.sql"});
  s.Database2.fecha();
  s.Database2.parametros() = teste::Parametros(dir + "/limpa.fdb");
  s.Database2.abre();
  // Uncommitted insert; BeforeUpdate then runs in the same connection at this version and must log
  // nothing and count no error.
  s.Database2.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('14.09.02')");
  Antes();
  EXPECT_TRUE(Log().empty()) << ::testing::PrintToString(Log());
  EXPECT_EQ(s.vErrorsCount, 0);
}

}  // namespace
}  // namespace zyl
