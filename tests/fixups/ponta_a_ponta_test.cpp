// An old target (base version 02.07.05) brought to the current release by the
// fix-ups around the synchronisation pipeline, then run again.
#include <gtest/gtest.h>

#include "fixups/base_correcoes.h"
#include "refdata/referencia.h"
#include "support/utils.h"

namespace zyl {
namespace {

class PontaAPonta : public teste::BaseCorrecoes {};

TEST_F(PontaAPonta, AnOldTargetEndsAtTheReferenceVersionWithTheNewColumnsKeysAndData) {
  // Atualiza returns direct failures only; the two runner failures below are counted in
  // s.vErrorsCount.
  EXPECT_EQ(Atualiza(), 0);
  auto log = Log();
  // The only failures: a column of the old primary key of the closings cannot
  // lose its NOT NULL while that key exists (Firebird 3).
  EXPECT_EQ(s.vErrorsCount, 2);
  EXPECT_TRUE(Contem(log, "Erro alterando Campo CODPONTOVENDA da tabela TREDUCAOZ !"));
  EXPECT_TRUE(Contem(log, "Erro alterando Campo CODPONTOVENDA da tabela TREDUCAOZITM !"));
  // AfterUpdate cleared the flag Atualiza set.
  EXPECT_FALSE(s.VAtualizando);

  // The version written equals the reference's.
  EXPECT_EQ(NoAlvo("SELECT VERSAO_BASE || '|' || DATA_ATUALIZACAO FROM GDIVERSOS"),
            std::vector<std::string>{"14.10.01|2009-03-01"});

  // Widened and narrowed columns; the narrowing the server refuses is skipped.
  EXPECT_EQ(Tamanho("FCFO", "RUA"), 80);
  EXPECT_EQ(Tamanho("FCFO", "BAIRROPGTO"), 40);
  EXPECT_EQ(Tamanho("TTB3", "CAMPOLIVRE"), 40);
  EXPECT_EQ(Tamanho("TMOVITENS", "CAMPOLIVRE2"), 40);
  EXPECT_EQ(Tamanho("GUSUARIOS", "SENHA"), 50);
  EXPECT_EQ(Tamanho("TPRODCFO", "CODNOFORNEC"), 40);
  // CODNOFORNEC is already 40 long, so the narrowing to 30 is logged and skipped instead of
  // failing.
  EXPECT_TRUE(Contem(log, "Tamanho do campo mantido, o campo já é maior: ALTER TABLE TPRODCFO ALTER CODNOFORNEC TYPE VARCHAR(30)"));
  EXPECT_EQ(Coluna("TPRODCOMPOS", "QTD").substr(Coluna("TPRODCOMPOS", "QTD").rfind(' ') + 1), "DNUMERO");
  EXPECT_TRUE(NaoNulo("FHOLERITH", "MES_REF"));
  EXPECT_FALSE(NaoNulo("GACOESREL", "IDRELATORIO"));
  EXPECT_TRUE(NaoNulo("TPROMITEM", "CODPRD"));
  EXPECT_FALSE(NaoNulo("TITMINVENTARIO", "CODLOC"));

  // Obsolete objects are gone.
  EXPECT_FALSE(TabelaExiste("TART"));
  EXPECT_FALSE(TabelaExiste("TRELSLD"));
  EXPECT_FALSE(TabelaExiste("GUSRPERMIS"));
  EXPECT_EQ(Coluna("FCFO", "RUA2"), "");
  EXPECT_EQ(Coluna("TNATUREZA", "CSOSN"), "");
  EXPECT_TRUE(NoAlvo("SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'STRZERO'").empty());

  // Moved and copied columns keep their data.
  EXPECT_EQ(NoAlvo("SELECT OBSERVACAO FROM FCFOHISTCRED"), std::vector<std::string>{"credito liberado"});
  EXPECT_EQ(NoAlvo("SELECT OBSERVACAO FROM FREFCOM"), std::vector<std::string>{"referencia comercial"});
  EXPECT_EQ(NoAlvo("SELECT OBSERVACAO FROM FREFPES"), std::vector<std::string>{"referencia pessoal"});
  EXPECT_EQ(Coluna("FREFPES", "OBS"), "");
  // QTDUNIDADE was moved through QTDUNIDADE_TMP, which is gone afterwards while the value stays.
  EXPECT_EQ(NoAlvo("SELECT QTDUNIDADE FROM TITMNFECFO"), std::vector<std::string>{"3.250000"});
  EXPECT_EQ(Coluna("TITMNFECFO", "QTDUNIDADE_TMP"), "");

  // New keys, from the reference, on repaired data.
  EXPECT_EQ(Chaves("GUSUARIOS"), std::vector<std::string>{"PKGUSUARIOS PRIMARY KEY IDUSU"});
  EXPECT_TRUE(Contem(Chaves("TREDUCAOZ"), "PKTREDUCAOZ PRIMARY KEY IDREDUCAOZ,CODEMPRESA"));
  EXPECT_TRUE(Contem(Chaves("FHOLERITH"), "PK_FHOLERITH PRIMARY KEY MES_REF,CODVEN,CODEMPRESA"));
  EXPECT_TRUE(Contem(Chaves("FSERVICOCREDITO"), "PK_FSERVICOCREDITO PRIMARY KEY IDSERVICOCRED,CODEMPRESA"));
  EXPECT_TRUE(Contem(Chaves("TPRODCOMPOS"), "PKTPRODCOMPOS PRIMARY KEY CODPRD,CODPRDCOMPOS,CODEMPRESA,SEQUENCIAL"));
  EXPECT_EQ(NoAlvo("SELECT IDUSU FROM GUSUPARAM"), std::vector<std::string>{"7"});
  EXPECT_TRUE(NoAlvo("SELECT IDUSU FROM GUSUPERFIL").empty());

  // Closings numbered per company in the order point of sale, date.
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA || '|' || DATAMOVIMENTO || '|' || IDREDUCAOZ FROM TREDUCAOZ ORDER BY 1"),
            (std::vector<std::string>{"1|2009-01-05|1", "1|2009-01-31|2", "2|2009-01-05|1"}));
  EXPECT_EQ(NoAlvo("SELECT ITEM || '|' || IDREDUCAOZ FROM TREDUCAOZITEM WHERE CODEMPRESA = 1 ORDER BY DATAMOVIMENTO, ITEM"),
            (std::vector<std::string>{"1|1", "1|2", "2|2"}));
  EXPECT_TRUE(NaoNulo("TREDUCAOZ", "IDREDUCAOZ"));
  EXPECT_TRUE(NaoNulo("TREDUCAOZITEM", "IDREDUCAOZ"));
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA || '|' || VALOR FROM GAUTOINC ORDER BY 1"),
            (std::vector<std::string>{"1|3", "2|2"}));

  // Data conversions.
  const std::string md5 = support::GetMd5(support::CriptBin("abc123"));
  // Expected hashes come from GetMd5 over CriptBin; the empty password is hashed too, not left
  // empty.
  EXPECT_EQ(NoAlvo("SELECT SENHA FROM GUSUARIOS ORDER BY IDUSU"),
            (std::vector<std::string>{md5, support::GetMd5(support::CriptBin("")), "0123456789abcdef"}));
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM GUSUPERMIS"), std::vector<std::string>{"6"});
  EXPECT_EQ(NoAlvo("SELECT STATUSLAN || '|' || DATAVENCTOCALC FROM FLAN ORDER BY IDLAN"),
            (std::vector<std::string>{"A|2009-02-10", "B|2009-02-10"}));
  EXPECT_EQ(NoAlvo("SELECT COALESCE(IDEXTTRANSF, 0) || '|' || COALESCE(CODCFO, '-') FROM FEXTRATO ORDER BY IDEXTRATO"),
            (std::vector<std::string>{"0|C1", "6|-"}));
  EXPECT_EQ(NoAlvo("SELECT TIPOPESSOA FROM GEMPRESA ORDER BY CODEMPRESA"), (std::vector<std::string>{"J", "F"}));
  EXPECT_EQ(NoAlvo("SELECT CODMOD FROM TNFEINUTILIZACAO"), std::vector<std::string>{"55"});
  EXPECT_EQ(NoAlvo("SELECT TIPO FROM GDEPARTAMENTO"), std::vector<std::string>{"A"});
  EXPECT_EQ(NoAlvo("SELECT CODEMPRESA FROM GAUDITORIA"), std::vector<std::string>{"1"});
  EXPECT_EQ(NoAlvo("SELECT ORIGEMMERCADORIA FROM TPRODUTO"), std::vector<std::string>{"0"});
  EXPECT_EQ(NoAlvo("SELECT CLASSIFICACAO || ADTONAOGERAEXTRATO || TIPOSEQ FROM FTIPODOC"), std::vector<std::string>{"ATS"});
  EXPECT_EQ(NoAlvo("SELECT DISTINCT PARTIPO FROM GPARAMETROS WHERE PARAMETRO = 'G_REGISTRALOG'"),
            std::vector<std::string>{"B"});
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM RB_FIELD WHERE TABLE_NAME LIKE '%COMPL'"), std::vector<std::string>{"17"});
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'RB_ITEM'"),
            std::vector<std::string>{"SET_ITEM_ID"});
  // No password, plain or re-encoded, in the log.
  for (const auto& l : log) {
    EXPECT_EQ(l.find("abc123"), std::string::npos) << l;
    EXPECT_EQ(l.find(md5), std::string::npos) << l;
  }
}

// A second run on an already updated target must change nothing.
TEST_F(PontaAPonta, ASecondRunReportsNoFailureAndLeavesMetadataAndDataAsTheyWere) {
  Atualiza();
  const auto metadados = Metadados();
  const auto dados = Dados();
  EXPECT_EQ(Atualiza(), 0);
  EXPECT_EQ(s.vErrorsCount, 0) << ::testing::PrintToString(Log());
  const auto depois = Metadados();
  // Compared both ways as sets, so row order may change but no object may appear or vanish.
  for (const auto& l : depois) EXPECT_TRUE(Contem(metadados, l)) << "novo: " << l;
  for (const auto& l : metadados) EXPECT_TRUE(Contem(depois, l)) << "sumiu: " << l;
  EXPECT_EQ(Dados(), dados);
  // Only the listed keys are dropped, and the pipeline creates them again.
  EXPECT_TRUE(ComecandoCom(Log(), "Excluindo Tabela").empty());
  EXPECT_TRUE(ComecandoCom(Log(), "Excluindo Campo").empty());
  EXPECT_FALSE(ComecandoCom(Log(), "Excluindo Chave").empty());
}

// NoServidor true makes SetUp require the loopback server and place the target there.
class PontaAPontaServidor : public teste::BaseCorrecoes {
  bool NoServidor() const override { return true; }
};

TEST_F(PontaAPontaServidor, TheSameRunThroughTheServerEndsAtTheReferenceVersion) {
  EXPECT_EQ(Atualiza(), 0);
  EXPECT_EQ(s.vErrorsCount, 2);  // the two columns of the old closing key, as embedded
  EXPECT_EQ(NoAlvo("SELECT VERSAO_BASE FROM GDIVERSOS"), std::vector<std::string>{"14.10.01"});
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM TREDUCAOZITEM WHERE IDREDUCAOZ IS NOT NULL"), std::vector<std::string>{"4"});
  // A second run through the server reports no error, as the embedded one does.
  EXPECT_EQ(Atualiza(), 0);
  EXPECT_EQ(s.vErrorsCount, 0);
}

}  // namespace
}  // namespace zyl
