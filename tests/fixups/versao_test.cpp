// The base version record: padding, ordinal comparison, gates, reading and
// writing GDIVERSOS.
#include "fixups/versao.h"

#include <gtest/gtest.h>

#include "schema/par_de_bases.h"

namespace zyl {
namespace {

using fixups::Abaixo;
using fixups::AteInclusive;
using fixups::Janela;

// Padding adds a leading zero only to a one-digit first part: "3.10.01" becomes "03.10.01" and
// "1.2" becomes "01.2", while an empty string becomes "0". In the Janela checks below, an empty
// version counts as inside the window although "0" does not.
TEST(Versao, PaddingAndGates) {
  EXPECT_EQ(fixups::PadronizaVersao(""), "0");
  EXPECT_EQ(fixups::PadronizaVersao("3.10.01"), "03.10.01");
  EXPECT_EQ(fixups::PadronizaVersao("1.2"), "01.2");
  EXPECT_EQ(fixups::PadronizaVersao("14.09.01"), "14.09.01");

  // Versions are compared as text, so the unpadded "9.99.99" sorts after "14.09.01" and is neither
  // below nor within it. Empty and blank versions count as below.
  struct Caso {
    const char* v;
    bool abaixo, ateInclusive;  // against "14.09.01"
  } casos[] = {
      {"14.09.00", true, true}, {"14.09.01", false, true}, {"14.09.02", false, false},
      {"0", true, true},        {"", true, true},          {"  ", true, true},
      {"9.99.99", false, false},  // not padded: compared as text
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Abaixo(c.v, "14.09.01"), c.abaixo) << c.v;
    EXPECT_EQ(AteInclusive(c.v, "14.09.01"), c.ateInclusive) << c.v;
  }
  // A threshold shorter than 8 characters is padded like the stored version.
  EXPECT_TRUE(AteInclusive("03.10.01", "3.10.01"));
  // The threshold is padded to "03.10.01", so "03.10.02" lies beyond it.
  EXPECT_FALSE(AteInclusive("03.10.02", "3.10.01"));
  // The one window: from 10.10.01 up to before 10.10.03.
  for (auto [v, dentro] : {std::pair{"10.10.00", false}, {"10.10.01", true}, {"10.10.02", true},
                           {"10.10.03", false}, {"0", false}, {"", true}})
    EXPECT_EQ(Janela(v, "10.10.01", "10.10.03"), dentro) << v;
}

// Both bases come from aplicacao.sql, and the reference's GDIVERSOS holds 14.10.01, committed so
// that the reads see it.
class VersaoBase : public teste::ParDeBases {
 protected:
  void SetUp() override {
    Prepara({"aplicacao.sql"}, {"aplicacao.sql"});
    s.Database1.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('14.10.01')");
    s.Database1.commit();
  }
};

// With the table missing, LeVersoes creates it on the target and reads the previous version as
// "0". GravaVersao then inserts a single row with no update date.
TEST_F(VersaoBase, ATargetWithoutTheTableGetsItReadsZeroAndReceivesTheReferenceVersion) {
  s.Database2.executa("DROP TABLE GDIVERSOS");
  fixups::LeVersoes(s, true);
  EXPECT_EQ(s.VVersaoNova, "14.10.01");
  EXPECT_EQ(s.VVersaoAnterior, "0");
  s.Database2.commit();
  EXPECT_FALSE(NoAlvo("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GDIVERSOS'").empty());

  fixups::GravaVersao(s);
  s.Database2.commit();
  EXPECT_EQ(NoAlvo("SELECT VERSAO_BASE || '|' || COALESCE(DATA_ATUALIZACAO, 'nulo') FROM GDIVERSOS"),
            std::vector<std::string>{"14.10.01|nulo"});
}

// With two stored rows, the previous version reads as the padded "03.10.01". The write then
// updates both rows, keeps each one's date, and doubles the apostrophe.
TEST_F(VersaoBase, TheWriteUpdatesEveryRowAndKeepsTheirDates) {
  s.Database2.executa("INSERT INTO GDIVERSOS VALUES ('3.10.01', '2010-05-06')");
  s.Database2.executa("INSERT INTO GDIVERSOS VALUES ('99.99.99', NULL)");
  s.Database2.commit();
  fixups::LeVersoes(s, true);
  EXPECT_EQ(s.VVersaoAnterior, "03.10.01");
  s.VVersaoNova = "O'Brien";  // quoted as a literal
  fixups::GravaVersao(s);
  s.Database2.commit();
  EXPECT_EQ(NoAlvo("SELECT VERSAO_BASE || '|' || COALESCE(DATA_ATUALIZACAO, 'nulo') FROM GDIVERSOS ORDER BY 1"),
            (std::vector<std::string>{"O'Brien|2010-05-06", "O'Brien|nulo"}));
}

// In script-only mode the CREATE TABLE and the INSERT go only to MemoSQL, and the target still has
// no GDIVERSOS.
TEST_F(VersaoBase, InScriptOnlyModeTheTableAndTheWriteGoToTheScript) {
  s.Database2.executa("DROP TABLE GDIVERSOS");
  s.Database2.commit();
  s.VGeraArquivo = true;
  fixups::LeVersoes(s, true);
  EXPECT_EQ(s.VVersaoAnterior, "0");
  fixups::GravaVersao(s);
  EXPECT_EQ(s.MemoSQL, (std::vector<std::string>{"CREATE TABLE GDIVERSOS (VERSAO_BASE VARCHAR(10),DATA_ATUALIZACAO DATE);",
                                                 "INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('14.10.01');"}));
  EXPECT_TRUE(NoAlvo("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GDIVERSOS'").empty());
}

}  // namespace
}  // namespace zyl
