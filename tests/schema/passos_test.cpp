// Steps 1 to 7 of the synchronisation, each against a small reference and
// target: the statements collected in script-only mode, then what a real run
// does to the target and logs, then what is left for the next run.
#include <gtest/gtest.h>

#include "par_de_bases.h"

namespace zyl::teste {
namespace {

using Linhas = std::vector<std::string>;

// Each statement followed by ";", as collected in script-only mode.
Linhas ComoScript(const Linhas& sqls) {
  // Order is kept, so the result can be compared with MemoSQL entry by entry; an empty input gives
  // an empty list, as a step that collects nothing leaves MemoSQL.
  Linhas r;
  for (const auto& s : sqls) r.push_back(s + ";");
  return r;
}

using PassosTest = ParDeBases;

// Three passes over the same pair: collect only, run for real, then collect again to see what the
// real run left undone.
TEST_F(PassosTest, DomainsMissingInTheTargetAreCreatedWithTheirClauses) {
  Prepara({"esquema_dominios.sql"}, {"esquema_dominios_alvo.sql"});
  const Linhas criacoes = {
      "CREATE DOMAIN DMEMO BLOB SUB_TYPE 0 SEGMENT SIZE 80",
      "CREATE DOMAIN DNOME VARCHAR(20) DEFAULT 'X' NOT NULL CHECK (VALUE <> '')",
      "CREATE DOMAIN DREF INTEGER CHECK (VALUE IN (SELECT X FROM TABDOM))",
      "CREATE DOMAIN DSONULO INTEGER NOT NULL",
      "CREATE DOMAIN DVALOR NUMERIC(15, 2)",
  };
  // In script-only mode the statements go to MemoSQL and not to the target, so the real pass that
  // follows still finds all five domains missing.
  NovaPassada(true);
  e.AtualizaDominios();
  EXPECT_EQ(s.MemoSQL, ComoScript(criacoes));
  // DEXISTE, present with another definition, gives no line at all.
  EXPECT_EQ(Log(), (Linhas{"Atualizando Domínios...", "Criando DOMAIN DMEMO", "Criando DOMAIN DNOME",
                           "Criando DOMAIN DREF", "Criando DOMAIN DSONULO", "Criando DOMAIN DVALOR"}));
  // The maximum is 6 while five statements are collected, so it is not the count of statements
  // created.
  EXPECT_EQ(s.ProgressBar1.maximo, 6);
  // The status shows the object being created, so after the loop it holds the last domain.
  EXPECT_EQ(tela.statuses.back(), "Criando DOMAIN DVALOR");

  // Each statement runs on its own: DREF's failure is counted once and the other four domains are
  // still created, as the query below shows.
  NovaPassada(false);
  e.AtualizaDominios();
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Dominio DREF", criacoes[2]);
  // The null flag of 1 for DNOME and DSONULO shows NOT NULL reached the target; DEXISTE keeps its
  // own values.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$FIELD_NAME) || ':' || RDB$FIELD_TYPE || ':' || COALESCE(RDB$NULL_FLAG, 0) "
                   "FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN ('DMEMO', 'DNOME', 'DSONULO', 'DVALOR', 'DEXISTE') "
                   "ORDER BY 1"),
            (Linhas{"DEXISTE:8:0", "DMEMO:261:0", "DNOME:37:1", "DSONULO:8:1", "DVALOR:16:0"}));
  // The existing domain keeps the target's default: a domain found by name is never altered.
  EXPECT_EQ(NoAlvo("SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DEXISTE'"),
            Linhas{"DEFAULT 0"});

  // Only the failed domain is collected again, because the step compares by name against the
  // target as it now is.
  NovaPassada(true);
  e.AtualizaDominios();
  EXPECT_EQ(s.MemoSQL, ComoScript({criacoes[2]}));
}

TEST_F(PassosTest, TablesAndColumnsMissingInTheTargetAreCreated) {
  Prepara({"esquema_tabelas.sql"}, {"esquema_tabelas_alvo.sql"});
  // ALTER TABLE takes the table name as the system table holds it.
  const std::string existente =
      Lido("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EXISTENTE'");
  // The name must come back blank-padded, since the two ALTER TABLE ... ADD statements below embed
  // it exactly as read.
  ASSERT_EQ(existente.rfind("EXISTENTE ", 0), 0u);
  // Columns are quoted, with two spaces before DEFAULT, as the step writes them.
  const std::string criaT = "CREATE TABLE T (\"ID\" DID NOT NULL,\"NOME\" VARCHAR(60)  DEFAULT 'X')";
  const std::string campoC = "ALTER TABLE " + existente + " ADD C NUMERIC(9, 3)  DEFAULT 0 NOT NULL";
  const std::string campoD = "ALTER TABLE " + existente + " ADD D DFALTA";
  // The key statement uses the bare name, unlike the column statements built from the padded one.
  const std::string chave = "ALTER TABLE EXISTENTE ADD  CONSTRAINT PK_EXISTENTE PRIMARY KEY (A)";
  // Both statements that name DFALTA are the two expected to fail in the real pass below.
  const std::string criaSemDominio = "CREATE TABLE SEMDOMINIO (\"X\" DFALTA)";
  // The complement table has unquoted columns and an inline named key, a different shape from the
  // other CREATE TABLE statements.
  const std::string criaTprodcompl =
      "CREATE TABLE TPRODCOMPL (CODEMPRESA DCODEMPRESA NOT NULL, CODPRD VARCHAR(30) NOT NULL,CONSTRAINT "
      "\"PKTPRDCOMPL\" PRIMARY KEY (CODPRD,CODEMPRESA))";

  // Collected first, so the target still lacks T, C and D when the real pass runs.
  NovaPassada(true);
  e.AtualizaTabelas();
  const Linhas esperado = ComoScript({criaT, campoC, campoD, chave, "COMMIT WORK", criaTprodcompl,
                                      "CREATE TABLE TMOV (\"IDMOV\" INTEGER NOT NULL)",
                                      // The computed column follows the stored ones.
                                      "CREATE TABLE CALC (\"A\" VARCHAR(5),\"OBS\" BLOB SUB_TYPE 1 SEGMENT SIZE 100,"
                                      "\"N\" BIGINT,\"V\" NUMERIC(18, 4),\"B\" BOOLEAN,\"D\" VARCHAR(6) COMPUTED BY (A || 'x'))",
                                      criaSemDominio,
                                      "COMMIT WORK"});
  // Tables come in the reference's order; the step ends with its commit.
  EXPECT_EQ(Ordenadas(s.MemoSQL), Ordenadas(esperado));
  // Checked before back(), which would be undefined on an empty list.
  ASSERT_FALSE(s.MemoSQL.empty());
  EXPECT_EQ(s.MemoSQL.back(), "COMMIT WORK;");
  // The key follows the table's new columns and is committed at once.
  auto it = std::find(s.MemoSQL.begin(), s.MemoSQL.end(), chave + ";");
  ASSERT_NE(it, s.MemoSQL.end());
  // The two columns added to EXISTENTE come right before its key, so the key is created after the
  // table has all its columns.
  EXPECT_EQ(it[-2], campoC + ";");
  EXPECT_EQ(it[-1], campoD + ";");
  EXPECT_EQ(it[1], "COMMIT WORK;");
  auto log = Log();
  // TPRODCOMPL's log line ends in "...", the same line CriaTabelaCompl writes, unlike the plain
  // "Criando Tabela" of the other tables.
  for (const char* linha : {"Criando Campo C na Tabela EXISTENTE", "Criando Tabela T", "Criando Tabela TPRODCOMPL...",
                            "Criando Chave Primaria PK_EXISTENTE", "Criando Tabela TMOV"})
    EXPECT_TRUE(Contem(log, linha)) << linha;
  // Nothing for the existing complement table, the excluded RB_ table's key
  // or the view.
  for (const auto& l : log) {
    // Substring checks: any log line naming these objects at all fails the test.
    EXPECT_EQ(l.find("EXTRA"), std::string::npos) << l;
    EXPECT_EQ(l.find("RB_FIELD"), std::string::npos) << l;
    EXPECT_EQ(l.find("VT"), std::string::npos) << l;
  }

  NovaPassada(false);
  e.AtualizaTabelas();
  // Exactly the two statements that use DFALTA fail; the rest of the step goes on after each
  // failure.
  EXPECT_EQ(s.vErrorsCount, 2);
  EsperaFalha("Erro Criando Campo D", campoD);
  EsperaFalha("Erro Criando Tabela SEMDOMINIO", criaSemDominio);
  // Ordered by position: EXISTENTE gains C after A and B but no D, and TMOVCOMPL keeps the columns
  // the target already had.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                   "WHERE RDB$RELATION_NAME IN ('T', 'EXISTENTE', 'TMOVCOMPL', 'TPRODCOMPL', 'TMOV', 'CALC') "
                   "ORDER BY RDB$RELATION_NAME, RDB$FIELD_POSITION"),
            (Linhas{"CALC.A", "CALC.OBS", "CALC.N", "CALC.V", "CALC.B", "CALC.D", "EXISTENTE.A", "EXISTENTE.B", "EXISTENTE.C", "T.ID", "T.NOME",
                    "TMOV.IDMOV", "TMOVCOMPL.IDMOV", "TMOVCOMPL.CODEMPRESA", "TPRODCOMPL.CODEMPRESA",
                    "TPRODCOMPL.CODPRD"}));
  // A column whose type differs is left as it is.
  EXPECT_EQ(NoAlvo("SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                   "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'EXISTENTE' AND R.RDB$FIELD_NAME = 'B'"),
            Linhas{"8"});
  // The text blob column keeps sub-type 1 from the reference's definition.
  EXPECT_EQ(NoAlvo("SELECT F.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                   "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'CALC' AND R.RDB$FIELD_NAME = 'OBS'"),
            Linhas{"1"});
  // Only two primary keys: TMOVCOMPL gets none added and RB_FIELD none at all.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$RELATION_NAME) || ':' || TRIM(RDB$CONSTRAINT_NAME) FROM "
                   "RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RDB$RELATION_NAME IN "
                   "('EXISTENTE', 'TMOVCOMPL', 'TPRODCOMPL', 'RB_FIELD') ORDER BY 1"),
            (Linhas{"EXISTENTE:PK_EXISTENTE", "TPRODCOMPL:PKTPRDCOMPL"}));

  // After the real pass only the two failed statements and the closing commit remain.
  NovaPassada(true);
  e.AtualizaTabelas();
  EXPECT_EQ(Ordenadas(s.MemoSQL), Ordenadas(ComoScript({campoD, criaSemDominio, "COMMIT WORK"})));
}

// The reference is empty: CriaTabelaCompl builds each table from its own fixed text, not from the
// reference's columns.
TEST_F(PassosTest, ComplementTablesAreCreatedFromTheirFixedTexts) {
  Prepara({}, {"aplicacao.sql"});
  // One complement table, the name of its key and the key's columns in order, comma-separated
  // without spaces.
  struct Caso {
    const char* tabela;
    const char* chave;
    const char* campos;
  };
  const Caso casos[] = {
      {"TPRODCOMPL", "PKTPRDCOMPL", "CODPRD,CODEMPRESA"},
      {"TMOVCOMPL", "PKTMOVCOMPL", "IDMOV,CODEMPRESA"},
      {"TMOVITENSCOMPL", "PKTMOVITENSCOMPL", "IDMOV,NSEQ,CODEMPRESA"},
      {"TLOTECOMPL", "PKTLOTECOMPL", "NUMLOTE,SAFRA,CODEMPRESA"},
      {"FCFOCOMPL", "PKFCFOCOMPL", "CODCFO,CODEMPRESA"},
      {"FOBJETOSCOMPL", "PKFOBJETOSCOMPL", "IDOBJETO,CODEMPRESA"},
      {"TCNTCOMPL", "PK_TCNTCOMPL", "IDCNT,CODEMPRESA"},
      {"TVENDEDORCOMPL", "PK_TVENDEDORCOMPL", "CODVEN,CODEMPRESA"},
      {"TTRANSPCOMPL", "PK_TTRANSPCOMPL", "CODTRANSP,CODEMPRESA"},
  };
  NovaPassada(false);
  // Each table is created for real, then its key is looked up through the index that backs it.
  for (const auto& c : casos) {
    e.CriaTabelaCompl(c.tabela);
    EXPECT_EQ(Log().back(), std::string("Criando Tabela ") + c.tabela + "...");
    // The key is read through its index name, because CamposIndice takes an index and not a
    // constraint.
    auto indice = NoAlvo(std::string("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE ") +
                         "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RDB$RELATION_NAME = '" + c.tabela +
                         "' AND RDB$CONSTRAINT_NAME = '" + c.chave + "'");
    ASSERT_EQ(indice.size(), 1u) << c.tabela;
    // The second argument 2 reads the target; 1 reads the reference (see IX_TROCA in the index
    // test).
    EXPECT_EQ(e.CamposIndice(indice[0], 2), c.campos) << c.tabela;
  }
  EXPECT_EQ(s.vErrorsCount, 0);

  // Any other name executes nothing.
  NovaPassada(true);
  // TMOV is not one of the fixed texts: the header is logged and nothing is collected.
  e.CriaTabelaCompl("TMOV");
  EXPECT_TRUE(s.MemoSQL.empty());
  EXPECT_EQ(Log(), Linhas{"Criando Tabela TMOV..."});

  // A failure is logged with its statement and message.
  NovaPassada(false);
  // TMOVCOMPL exists already from the loop above, so creating it again fails.
  e.CriaTabelaCompl("TMOVCOMPL");
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Tabela TMOVCOMPL",
              "CREATE TABLE TMOVCOMPL (IDMOV INTEGER NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
              "\"PKTMOVCOMPL\" PRIMARY KEY (IDMOV,CODEMPRESA))");
}

TEST_F(PassosTest, KeysAreMatchedByNameOrForServerNamesByTheirColumns) {
  Prepara({"esquema_chaves.sql"}, {"esquema_chaves_alvo.sql"});
  const std::string k2 = "ALTER TABLE K2 ADD  CONSTRAINT PK_K2 PRIMARY KEY (A)";
  struct Caso {
    const char* tabela;
    Linhas script;
  };
  // Expected collected script per table, each key followed by its own commit.
  const Caso casos[] = {
      {"K", ComoScript({"ALTER TABLE K ADD  CONSTRAINT PK_K PRIMARY KEY (A,B)", "COMMIT WORK",
                        "ALTER TABLE K ADD  CONSTRAINT UK_K_C UNIQUE (C)", "COMMIT WORK"})},
      // Server-named: the primary key and the unique key on C are there under
      // other generated names; only the unique key on B is missing.
      {"G", ComoScript({"ALTER TABLE G ADD  UNIQUE (B)", "COMMIT WORK"})},
      // A user name beginning with INTEG is added without it.
      {"INTEGRA", ComoScript({"ALTER TABLE INTEGRA ADD  UNIQUE (A)", "COMMIT WORK"})},
      {"K2", ComoScript({k2, "COMMIT WORK"})},
      // A table without keys executes and commits nothing.
      {"NENHUMA", {}},
  };
  // A fresh pass per table, so each case's MemoSQL holds only that table's statements.
  for (const auto& c : casos) {
    NovaPassada(true);
    e.CriaChavesPrimarias(c.tabela);
    EXPECT_EQ(s.MemoSQL, c.script) << c.tabela;
  }

  // For real: K2 already has a primary key under another name, so its
  // statement fails; the commit follows all the same.
  NovaPassada(false);
  // All five tables in one real pass; failures accumulate in the shared counter.
  for (const auto& c : casos) e.CriaChavesPrimarias(c.tabela);
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Chave Primaria PK_K2", k2);
  auto log = Log();
  auto it = std::find(log.begin(), log.end(), "Erro Criando Chave Primaria PK_K2");
  // After the error line come the statement, the message and then the commit, so at least four
  // lines from it.
  ASSERT_GE(log.end() - it, 4);
  EXPECT_EQ(it[-1], "Criando Chave Primaria PK_K2");
  EXPECT_EQ(it[3], "COMMIT WORK...");
  // Five keys in all: two for K and one each for G, INTEGRA and K2; NENHUMA logs nothing.
  EXPECT_EQ(ComecandoCom(log, "Criando Chave Primaria ").size(), 5u);
  // One commit per key, the failed one included.
  EXPECT_EQ(ComecandoCom(log, "COMMIT WORK...").size(), 5u);

  // Next time only K2's is attempted: the keys the server named are found.
  NovaPassada(true);
  for (const auto& c : casos) e.CriaChavesPrimarias(c.tabela);
  // G's new unique key on B is now found by its columns, so only K2's still-failing key is
  // collected.
  EXPECT_EQ(s.MemoSQL, ComoScript({k2, "COMMIT WORK"}));
  // G ends with two unique keys: the one already there on C and the one added on B.
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'G' AND "
                   "RDB$CONSTRAINT_TYPE = 'UNIQUE'"),
            Linhas{"2"});
}

TEST_F(PassosTest, SecondaryIndicesAreCreatedAndRebuiltWhenTheirColumnsDiffer) {
  Prepara({"esquema_indices.sql"}, {"esquema_indices_alvo.sql"});
  // IX_TROCA has its columns in different orders in the reference and the target, which is what
  // triggers the rebuild below.
  EXPECT_EQ(e.CamposIndice("IX_TROCA", 1), "A,B");
  EXPECT_EQ(e.CamposIndice("IX_TROCA", 2), "B,A");
  // An expression index has no columns, and a missing index gives the same empty result.
  EXPECT_EQ(e.CamposIndice("IX_EXPR", 1), "");
  EXPECT_EQ(e.CamposIndice("NAO_EXISTE", 2), "");

  NovaPassada(true);
  e.AtualizaIndices();
  // The spacing inside CREATE INDEX comes from empty unique and descending slots; one commit
  // closes the whole step.
  EXPECT_EQ(s.MemoSQL, ComoScript({
                           "CREATE    INDEX IX_AB ON T(A,B)",
                           "CREATE    INDEX IX_CONS ON T(A)",  // the target's backs a constraint
                           "CREATE    DESCENDING INDEX IX_D ON T(A,B)",
                           "CREATE    INDEX IX_EXPR2 ON T COMPUTED BY (A * B)",  // by its expression
                           "DROP INDEX IX_TROCA",
                           "CREATE    INDEX IX_TROCA ON T(A,B)",
                           "CREATE   UNIQUE  INDEX IX_U ON T(A,B)",
                           "CREATE   UNIQUE  DESCENDING INDEX IX_UD ON T(A,B)",
                           "COMMIT WORK",
                       }));
  EXPECT_EQ(s.ProgressBar1.maximo, 9);

  NovaPassada(false);
  e.AtualizaIndices();
  // IX_CONS fails because the target's index of that name is not dropped first.
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Indice IX_CONS", "CREATE    INDEX IX_CONS ON T(A)");
  // The step's commit runs even after a failed statement.
  EXPECT_EQ(Log().back(), "COMMIT WORK...");
  // The rebuilt index now has the reference's column order.
  EXPECT_EQ(e.CamposIndice("IX_TROCA", 2), "A,B");
  // Uniqueness is not compared: IX_UNICO stays as the target had it.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$INDEX_NAME) || ':' || COALESCE(RDB$UNIQUE_FLAG, 0) || ':' || "
                   "COALESCE(RDB$INDEX_TYPE, 0) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'T' ORDER BY 1"),
            (Linhas{"IX_AB:0:0", "IX_CONS:1:0", "IX_D:0:1", "IX_EXPR2:0:0", "IX_EXPR:0:0", "IX_TROCA:0:0", "IX_U:1:0",
                    "IX_UD:1:1", "IX_UNICO:0:0"}));

  // IX_CONS is retried on every run; IX_TROCA now matches and gives no DROP.
  NovaPassada(true);
  e.AtualizaIndices();
  EXPECT_EQ(s.MemoSQL,
            ComoScript({"CREATE    INDEX IX_CONS ON T(A)", "COMMIT WORK"}));
}

TEST_F(PassosTest, AFailedIndexDropIsLoggedWithItsMessageOnly) {
  Prepara({"esquema_indices.sql"}, {"esquema_indices_alvo.sql"});
  // A user without rights on the target's table (the embedded engine takes
  // the name as given).
  s.Database2.fecha();
  // The user is changed between fecha and abre, so the reopened connection uses it.
  s.Database2.parametros().usuario = "VISITANTE";
  s.Database2.abre();
  NovaPassada(false);
  e.AtualizaIndices();
  // Two lines: the index and the server's message, no statement line.
  auto log = Log();
  auto it = std::find(log.begin(), log.end(), "Erro apagando Indice IX_TROCA");
  // The drop failure is two lines, with no statement line between them, unlike a create failure.
  ASSERT_GE(log.end() - it, 3);
  EXPECT_EQ(it[1].rfind("*****Erro: ", 0), 0u) << it[1];
  EXPECT_NE(it[1].find("DROP INDEX IX_TROCA failed"), std::string::npos) << it[1];
  EXPECT_EQ(it[2], "Criando Indice Secundário IX_TROCA");
  EXPECT_TRUE(ComecandoCom(log, ">>>>>SQL Executado: DROP").empty());
  // The create then fails because the old index was not dropped.
  EsperaFalha("Erro Criando Indice IX_TROCA", "CREATE    INDEX IX_TROCA ON T(A,B)");
  // The target keeps its old column order after both failures.
  EXPECT_EQ(e.CamposIndice("IX_TROCA", 2), "B,A");
}

TEST_F(PassosTest, ForeignKeysAreAddedWithTheirRulesAndCommittedOneByOne) {
  Prepara({"esquema_chaves_externas.sql"}, {"esquema_chaves_externas_alvo.sql"});
  const std::string filho =
      "ALTER TABLE FILHO ADD  CONSTRAINT FK_FILHO_PAI FOREIGN KEY (PAI_ID) REFERENCES PAI (ID)";
  NovaPassada(true);
  // Each foreign key is followed by its own commit, even in script-only mode.
  e.AtualizaChavesExternas();
  // FK_OUTRA_TABELA is taken in the target by another table's foreign key;
  // GERADA's foreign key on CODPRD is there under another generated name.
  EXPECT_EQ(s.MemoSQL,
            ComoScript({filho, "COMMIT WORK", "ALTER TABLE GERADA ADD  FOREIGN KEY (CODEMP,ALT) REFERENCES PROD (CODEMP,ALT)",
                        "COMMIT WORK",
                        "ALTER TABLE ITEM ADD  CONSTRAINT FK_ITEM_NA FOREIGN KEY (CODPRD) REFERENCES PROD (CODPRD) ON "
                        "UPDATE NO ACTION ON DELETE SET NULL",
                        "COMMIT WORK",
                        "ALTER TABLE ITEM ADD  CONSTRAINT FK_ITEM_PROD FOREIGN KEY (CODPRD) REFERENCES PROD (CODPRD) ON "
                        "DELETE CASCADE",
                        "COMMIT WORK",
                        "ALTER TABLE ITEM ADD  CONSTRAINT FK_ITEM_UK FOREIGN KEY (CODEMP,ALT) REFERENCES PROD "
                        "(CODEMP,ALT) ON UPDATE CASCADE ON DELETE SET DEFAULT",
                        "COMMIT WORK"}));
  // The statement is logged also when only collected.
  EXPECT_TRUE(Contem(Log(), filho));

  // FK_FILHO_PAI fails because its name is already used by another table's foreign key in the
  // target.
  NovaPassada(false);
  e.AtualizaChavesExternas();
  EXPECT_EQ(s.vErrorsCount, 1);
  auto log = Log();
  auto it = std::find(log.begin(), log.end(), "Criando Chave Externa FK_FILHO_PAI");
  // The log shows the header, the raw statement, the error, the executed statement, the message
  // and the commit, six lines from it.
  ASSERT_GE(log.end() - it, 6);
  EXPECT_EQ(it[1], filho);
  EXPECT_EQ(it[2], "Erro Criando Chave Externa FK_FILHO_PAI");
  // The error prefix has a space before the colon here, unlike the other steps.
  EsperaFalha("Erro Criando Chave Externa FK_FILHO_PAI", filho, "*****Erro : ");
  EXPECT_EQ(it[5], "COMMIT WORK...");
  // FK_ITEM_PROD gives no ON UPDATE and reads back as RESTRICT; the other two keep the rules the
  // statements gave.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$CONSTRAINT_NAME) || ':' || TRIM(RDB$UPDATE_RULE) || ':' || "
                   "TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME STARTING WITH "
                   "'FK_ITEM' ORDER BY 1"),
            (Linhas{"FK_ITEM_NA:NO ACTION:SET NULL", "FK_ITEM_PROD:RESTRICT:CASCADE",
                    "FK_ITEM_UK:CASCADE:SET DEFAULT"}));

  // Next time only FILHO's is attempted: GERADA's new server-named foreign
  // key is found by its columns and not added again.
  NovaPassada(true);
  e.AtualizaChavesExternas();
  EXPECT_EQ(s.MemoSQL, ComoScript({filho, "COMMIT WORK"}));
  // GERADA now has two foreign keys, the one already there and the one added.
  EXPECT_EQ(NoAlvo("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'GERADA' AND "
                   "RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
            Linhas{"2"});
}

TEST_F(PassosTest, GeneratorsSkipTheNamesTheServerGivesItsOwn) {
  Prepara({"esquema_objetos.sql"}, {"esquema_objetos_alvo.sql"});
  NovaPassada(true);
  e.AtualizaGeradores();
  // RDB$GEN and SQL$X are collected like any other name.
  EXPECT_EQ(s.MemoSQL, ComoScript({"CREATE GENERATOR GEN_NOVO", "CREATE GENERATOR RDB$GEN", "CREATE GENERATOR SQL$X"}));
  EXPECT_EQ(Log(), (Linhas{"Atualizando Geradores de Sequência...", "Criando Gerador de Sequencia GEN_NOVO",
                           "Criando Gerador de Sequencia RDB$GEN", "Criando Gerador de Sequencia SQL$X"}));

  NovaPassada(false);
  e.AtualizaGeradores();
  // All three are created with no failure.
  EXPECT_EQ(s.vErrorsCount, 0);
  // The system flag filter leaves only user generators, and GEN_EXISTE was kept.
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG IS DISTINCT FROM 1 "
                   "ORDER BY 1"),
            (Linhas{"GEN_EXISTE", "GEN_NOVO", "RDB$GEN", "SQL$X"}));
}

TEST_F(PassosTest, ExternalFunctionsAreDeclaredWithTheirArguments) {
  Prepara({"esquema_objetos.sql"}, {"esquema_objetos_alvo.sql"});
  // A comma is left before RETURNS and there is no BY VALUE; this is the one declaration that
  // fails.
  const std::string fparam = "DECLARE EXTERNAL FUNCTION FPARAM  INTEGER, RETURNS INTEGER ENTRY_POINT 'fp' MODULE_NAME 'lib'";
  NovaPassada(true);
  e.AtualizaFuncoes();
  EXPECT_EQ(s.MemoSQL,
            ComoScript({
                "DECLARE EXTERNAL FUNCTION F  INTEGER, VARCHAR(100) RETURNS INTEGER BY VALUE  ENTRY_POINT 'fn' "
                "MODULE_NAME 'lib'",
                "DECLARE EXTERNAL FUNCTION FC  CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'fc' "
                "MODULE_NAME 'lib'",
                "DECLARE EXTERNAL FUNCTION FNUM  NUMERIC(15, 2) RETURNS DOUBLE PRECISION BY VALUE  ENTRY_POINT "
                "'fx' MODULE_NAME 'lib'",
                fparam,  // returns one of its parameters: it loses it from the list
                "DECLARE EXTERNAL FUNCTION FSEM  RETURNS INTEGER BY VALUE  ENTRY_POINT 'fs' MODULE_NAME 'lib'",
            }));

  NovaPassada(false);
  e.AtualizaFuncoes();
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Função FPARAM", fparam);
  const std::string argumentos =
      "SELECT TRIM(RDB$FUNCTION_NAME) || ':' || RDB$ARGUMENT_POSITION || ':' || RDB$FIELD_TYPE || ':' || "
      "COALESCE(RDB$FIELD_LENGTH, 0) || ':' || COALESCE(RDB$FIELD_SCALE, 0) || ':' || RDB$MECHANISM FROM "
      "RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME IN ('F', 'FC', 'FNUM', 'FSEM') ORDER BY 1";
  // The argument rows of the four functions that were created match the reference's exactly.
  EXPECT_EQ(NoAlvo(argumentos), NaReferencia(argumentos));
}

TEST_F(PassosTest, ViewsMissingInTheTargetAreCreatedAndExistingOnesSkipped) {
  Prepara({"esquema_objetos.sql"}, {"esquema_objetos_alvo.sql"});
  // Column names go into the statement as the system table holds them.
  auto coluna = [&](const std::string& visao, const std::string& nome) {
    // Lido keeps the blank padding, so the CREATE VIEW column list holds padded names.
    return Lido("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + visao +
                "' AND RDB$FIELD_NAME = '" + nome + "'");
  };
  auto fonte = [&](const std::string& visao) {
    return Lido("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + visao + "'");
  };
  // The view source comes back as stored, with no padding.
  ASSERT_EQ(fonte("V"), "SELECT A, C FROM B");
  // The column list ends with " )", a space before the closing parenthesis.
  const std::string criaV = "CREATE VIEW V (" + coluna("V", "A") + "," + coluna("V", "C") + " ) AS " + fonte("V");
  const std::string criaV2 = "CREATE VIEW V2 (" + coluna("V2", "A") + " ) AS " + fonte("V2");
  const std::string criaVFalha = "CREATE VIEW VFALHA (" + coluna("VFALHA", "X") + " ) AS " + fonte("VFALHA");

  NovaPassada(true);
  e.AtualizaVisoes();
  // In the order the reference defined them; VEXISTE is in the target.
  EXPECT_EQ(s.MemoSQL, ComoScript({criaV, criaV2, criaVFalha}));

  NovaPassada(false);
  e.AtualizaVisoes();
  // VFALHA is the only view that fails.
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Visão VFALHA", criaVFalha);
  EXPECT_EQ(NoAlvo("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL ORDER BY 1"),
            (Linhas{"V", "V2", "VEXISTE"}));

  // The views now there give neither a statement nor a failure.
  NovaPassada(false);
  // A second real pass tries VFALHA again; the counter is back at 1 because NovaPassada resets it.
  e.AtualizaVisoes();
  EXPECT_EQ(s.vErrorsCount, 1);
  EXPECT_EQ(ComecandoCom(Log(), "Criando Visão "), Linhas{"Criando Visão VFALHA"});
}

TEST_F(PassosTest, EmptyReferenceListsExecuteNothing) {
  Prepara({}, {});
  struct Caso {
    const char* passo;
    // Pointer to the step's member function, called on e below.
    void (schema::Estrutura::*operacao)();
    Linhas script;
  };
  const Caso casos[] = {
      {"dominios", &schema::Estrutura::AtualizaDominios, {}},
      {"indices", &schema::Estrutura::AtualizaIndices, {"COMMIT WORK;"}},  // the commit still runs
      {"chaves externas", &schema::Estrutura::AtualizaChavesExternas, {}},
      {"geradores", &schema::Estrutura::AtualizaGeradores, {}},
      {"funcoes", &schema::Estrutura::AtualizaFuncoes, {}},
      {"visoes", &schema::Estrutura::AtualizaVisoes, {}},
  };
  for (const auto& c : casos) {
    NovaPassada(true);
    // Set to 99 so the check below shows that each step sets the maximum itself, to 0 when the
    // list is empty.
    s.ProgressBar1.maximo = 99;
    (e.*c.operacao)();
    EXPECT_EQ(s.MemoSQL, c.script) << c.passo;
    EXPECT_EQ(s.ProgressBar1.maximo, 0) << c.passo;
    // One header line plus one log line for each collected statement, which for the index step is
    // its "COMMIT WORK..." line.
    EXPECT_EQ(Log().size(), 1 + c.script.size()) << c.passo;
  }
}

}  // namespace
}  // namespace zyl::teste
