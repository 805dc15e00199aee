/*
 * Test fixture that builds a reference database and an older target from SQL scripts, then drives
 * the fix-up class over the target the way an update run does. SetUp prepares both through
 * ParDeBases, and the version and write helpers use s.Database1 for the reference and s.Database2
 * for the target. Atualiza, Antes and Depois each start a fresh pass, build a fixups::Correcoes
 * over the shared s and e, run one or both of its phases, commit the target and return the count
 * of direct-statement failures. The read helpers turn system tables or data of the target into one
 * string per row, so tests can compare snapshots taken before and after a run.
 */
#pragma once
// An old target (base version 02.07.05, correcoes_esquema.sql and
// correcoes_dados.sql) and a reference of the current release (14.10.01,
// correcoes_referencia.sql), with the fix-ups over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixups/correcoes.h"
#include "fixups/versao.h"
#include "schema/par_de_bases.h"

namespace zyl::teste {

class BaseCorrecoes : public ParDeBases {
 protected:
  void SetUp() override {
    // Checked before Prepara, so a server subclass asks for the server before anything is built;
    // the embedded default skips it.
    if (NoServidor()) ZYL_REQUER_SERVIDOR();
    // The first list builds the reference and the second the target; they share the first two
    // scripts and differ only in the last, and the flag places the target on the server or
    // embedded.
    Prepara({"aplicacao.sql", "correcoes_esquema.sql", "correcoes_referencia.sql"},
            {"aplicacao.sql", "correcoes_esquema.sql", "correcoes_dados.sql"}, NoServidor());
  }
  // Whether the target lives on the loopback server (else: embedded).
  virtual bool NoServidor() const { return false; }

  // Runs statements on the target and commits them.
  void NoAlvoExecuta(const std::vector<std::string>& sqls) {
    // One commit after the loop makes the whole list visible to the next phase in a single step.
    for (const auto& sql : sqls) s.Database2.executa(sql);
    s.Database2.commit();
  }
  // Overwrites the version in every GDIVERSOS row; the gates of the fix-ups read this value, so
  // tests set it before each phase.
  void VersaoAlvo(const std::string& v) { NoAlvoExecuta({"UPDATE GDIVERSOS SET VERSAO_BASE = '" + v + "'"}); }
  void VersaoReferencia(const std::string& v) {
    // The reference is a separate connection and needs its own commit.
    s.Database1.executa("UPDATE GDIVERSOS SET VERSAO_BASE = '" + v + "'");
    s.Database1.commit();
  }

  // BeforeUpdate, the pipeline and AfterUpdate, as an update run does; the
  // number of failures of direct statements.
  int Atualiza(bool soScript = false) {
    // soScript is passed on, so a script-only run collects statements in MemoSQL instead of
    // applying them, as the script-only test checks.
    NovaPassada(soScript);
    // Set before the fix-ups are built; the tests expect AfterUpdate to clear it again, also when
    // it stops early.
    s.VAtualizando = true;
    fixups::Correcoes c(s, e);
    // BeforeUpdate returns false only on the early stop; an ordinary run must go on to the
    // pipeline.
    EXPECT_TRUE(c.BeforeUpdate());
    e.AtualizaEstrutura();
    c.AfterUpdate();
    s.Database2.commit();  // as when the run closes the connection
    // Counts only direct-statement failures; runner failures go to s.vErrorsCount, which the
    // end-to-end tests check separately.
    return c.Falhas();
  }
  // BeforeUpdate alone, without the updating flag and without the pipeline.
  int Antes() {
    NovaPassada(false);
    fixups::Correcoes c(s, e);
    EXPECT_TRUE(c.BeforeUpdate());
    s.Database2.commit();
    return c.Falhas();
  }
  // AfterUpdate after the versions were read (no pipeline in between).
  int Depois() {
    NovaPassada(false);
    s.VAtualizando = true;
    // BeforeUpdate normally reads the versions; without it, this call lets AfterUpdate's gates see
    // the version the test wrote.
    fixups::LeVersoes(s, true);
    fixups::Correcoes c(s, e);
    c.AfterUpdate();
    s.Database2.commit();
    return c.Falhas();
  }

  // Column of the target: "TYPE LENGTH SCALE NULLFLAG SOURCE", empty when missing.
  std::string Coluna(const std::string& tabela, const std::string& campo) {
    // CHARACTER_LENGTH is null for non-text types, so COALESCE falls back to the byte length;
    // tests take the last field, the domain name, after the last space.
    auto v = NoAlvo(
        "SELECT F.RDB$FIELD_TYPE || ' ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || ' ' || "
        "COALESCE(F.RDB$FIELD_SCALE, 0) || ' ' || COALESCE(RF.RDB$NULL_FLAG, 0) || ' ' || TRIM(RF.RDB$FIELD_SOURCE) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = '" + tabela + "' AND RF.RDB$FIELD_NAME = '" + campo + "'");
    // An empty string lets tests check a dropped column with a plain equality.
    return v.empty() ? std::string() : v.front();
  }
  // Length of a text column (0 when missing).
  int Tamanho(const std::string& tabela, const std::string& campo) {
    auto v = NoAlvo(
        "SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
        "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '" + tabela + "' AND RF.RDB$FIELD_NAME = '" + campo + "'");
    return v.empty() ? 0 : std::stoi(v.front());
  }
  bool NaoNulo(const std::string& tabela, const std::string& campo) {
    auto v = NoAlvo("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + tabela +
                    "' AND RDB$FIELD_NAME = '" + campo + "'");
    // Only a flag of 1 counts; a missing column reads as nullable.
    return !v.empty() && v.front() == "1";
  }
  // Constraint of a table: "NAME TYPE COLUMNS".
  std::vector<std::string> Chaves(const std::string& tabela) {
    // Only constraints backed by an index are listed, with columns in index position order and
    // rows ordered by name, e.g. PKTREDUCAOZ PRIMARY KEY IDREDUCAOZ,CODEMPRESA.
    return NoAlvo(
        "SELECT TRIM(C.RDB$CONSTRAINT_NAME) || ' ' || TRIM(C.RDB$CONSTRAINT_TYPE) || ' ' || "
        "(SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S "
        "WHERE S.RDB$INDEX_NAME = C.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION) S) "
        "FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$RELATION_NAME = '" + tabela + "' AND C.RDB$INDEX_NAME IS NOT NULL "
        "ORDER BY C.RDB$CONSTRAINT_NAME");
  }
  bool TabelaExiste(const std::string& tabela) {
    return !NoAlvo("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabela + "'").empty();
  }

  // Every column, key, index, trigger and function of the target, one line each.
  std::vector<std::string> Metadados() {
    std::vector<std::string> r;
    // User objects only; implicit RDB$ domains are blanked, and RDB$-named indexes and INTEG-named
    // constraints are left out, since the server names them anew when an object is recreated and a
    // rerun would otherwise not compare equal.
    for (const char* sql : {
             "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || ' ' || "
             "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || ' ' || COALESCE(F.RDB$FIELD_SCALE, 0) || ' ' || "
             "COALESCE(RF.RDB$NULL_FLAG, 0) || ' ' || IIF(RF.RDB$FIELD_SOURCE STARTING 'RDB$', '', "
             "TRIM(RF.RDB$FIELD_SOURCE)) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
             "RF.RDB$FIELD_SOURCE WHERE RF.RDB$SYSTEM_FLAG = 0 ORDER BY 1",
             "SELECT TRIM(I.RDB$RELATION_NAME) || ' ' || TRIM(I.RDB$INDEX_NAME) || ' ' || COALESCE(I.RDB$UNIQUE_FLAG, 0) "
             "|| ' ' || (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S.RDB$FIELD_NAME FROM "
             "RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION) S) FROM "
             "RDB$INDICES I WHERE I.RDB$SYSTEM_FLAG = 0 AND I.RDB$INDEX_NAME NOT STARTING 'RDB$' ORDER BY 1",
             "SELECT TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) "
             "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME NOT STARTING 'INTEG' ORDER BY 1",
             "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1",
             "SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1",
         }) {
      auto v = NoAlvo(sql);
      // Appended in query order, so two snapshots line up query by query.
      r.insert(r.end(), v.begin(), v.end());
    }
    return r;
  }
  // Rows of the tables the fix-ups write, one line each.
  std::vector<std::string> Dados() {
    std::vector<std::string> r;
    // COALESCE covers nullable columns, because a NULL operand makes the whole concatenation NULL
    // and the row would lose its other fields.
    for (const char* sql : {
             "SELECT VERSAO_BASE || '|' || COALESCE(DATA_ATUALIZACAO, '') FROM GDIVERSOS",
             "SELECT IDUSU || '|' || COALESCE(SENHA, '<null>') FROM GUSUARIOS ORDER BY IDUSU",
             "SELECT IDUSU || SISTEMA || '|' || CONTROLE FROM GUSUPERMIS ORDER BY 1",
             "SELECT CODEMPRESA || '|' || CODPONTOVENDA || '|' || DATAMOVIMENTO || '|' || IDREDUCAOZ FROM TREDUCAOZ "
             "ORDER BY 1",
             "SELECT CODEMPRESA || '|' || DATAMOVIMENTO || '|' || ITEM || '|' || IDREDUCAOZ FROM TREDUCAOZITEM ORDER BY 1",
             "SELECT CODEMPRESA || '|' || TABELA || '|' || VALOR FROM GAUTOINC ORDER BY 1",
             "SELECT ID || '|' || OBSERVACAO FROM FREFCOM",
             "SELECT ID || '|' || OBSERVACAO FROM FREFPES",
             "SELECT ID || '|' || OBSERVACAO FROM FCFOHISTCRED",
             "SELECT ID || '|' || QTDUNIDADE || '|' || CST FROM TITMNFECFO",
             "SELECT CODEMPRESA || '|' || PARAMETRO || '|' || COALESCE(PARTIPO, '') FROM GPARAMETROS ORDER BY 1",
             "SELECT TABLE_NAME || '|' || FIELD_NAME || '|' || FIELD_ALIAS FROM RB_FIELD ORDER BY 1",
             "SELECT IDLAN || '|' || STATUSLAN || '|' || COALESCE(DATAVENCTOCALC, '') FROM FLAN ORDER BY 1",
         }) {
      auto v = NoAlvo(sql);
      r.insert(r.end(), v.begin(), v.end());
    }
    return r;
  }
};

}  // namespace zyl::teste
