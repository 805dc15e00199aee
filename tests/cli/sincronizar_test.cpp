// The "sincronizar" command, run as a separate process: the engine's sample
// database (with the application tables) as the reference, an empty
// database as the target.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/programa.h"
#include "db/fb.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {
namespace {

// Column list of an index.
std::string Campos(db::Conexao& c, const std::string& indice) {
  db::Consulta q(c, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? ORDER BY "
                    "RDB$FIELD_POSITION");
  q.define(0, indice);
  // Joins the index's segment names in position order with commas: segments A then B give "A,B",
  // and an unknown index name gives an empty string.
  std::string r;
  auto cur = q.abre();
  while (cur.proxima()) r += (r.empty() ? "" : ",") + cur.texto(0);
  return r;
}

// The metadata the synchronisation carries over, in comparable form.
std::map<std::string, Linhas> Metadados(const std::string& base) {
  // Opens its own connection on each call, so every snapshot reads the database as it stands when
  // called.
  db::Conexao c(Parametros(base));
  c.abre();
  std::map<std::string, Linhas> m;
  // Each value is wrapped in COALESCE because concatenating a NULL makes the whole SQL string
  // NULL. Names starting with RDB$ are left out, which excludes the domains the server generates
  // per column.
  m["dominios"] = Coluna(
      c, "SELECT TRIM(RDB$FIELD_NAME) || ':' || RDB$FIELD_TYPE || ':' || COALESCE(RDB$FIELD_SUB_TYPE, 0) || ':' || "
         "COALESCE(RDB$FIELD_SCALE, 0) || ':' || COALESCE(RDB$CHARACTER_LENGTH, 0) || ':' || "
         "COALESCE(RDB$FIELD_PRECISION, 0) || ':' || COALESCE(RDB$NULL_FLAG, 0) || ':' || "
         "COALESCE(RDB$DEFAULT_SOURCE, '') || ':' || COALESCE(RDB$VALIDATION_SOURCE, '') FROM RDB$FIELDS WHERE "
         "RDB$SYSTEM_FLAG = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$' ORDER BY RDB$FIELD_NAME");
  m["tabelas"] = Coluna(c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                           "RDB$VIEW_BLR IS NULL ORDER BY 1");
  // A column on a generated RDB$ domain is described by its type fields joined with '/', since
  // generated domain names need not match between databases. A column on a named domain is
  // described by that domain's name.
  m["colunas"] = Coluna(
      c, "SELECT TRIM(R.RDB$RELATION_NAME) || '.' || TRIM(R.RDB$FIELD_NAME) || ':' || CASE WHEN "
         "R.RDB$FIELD_SOURCE STARTING WITH 'RDB$' THEN F.RDB$FIELD_TYPE || '/' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) "
         "|| '/' || COALESCE(F.RDB$FIELD_SCALE, 0) || '/' || COALESCE(F.RDB$CHARACTER_LENGTH, 0) || '/' || "
         "COALESCE(F.RDB$FIELD_PRECISION, 0) ELSE TRIM(R.RDB$FIELD_SOURCE) END || ':' || "
         "COALESCE(R.RDB$NULL_FLAG, 0) || ':' || COALESCE(R.RDB$DEFAULT_SOURCE, '') FROM RDB$RELATION_FIELDS R "
         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME "
         "= R.RDB$RELATION_NAME WHERE T.RDB$SYSTEM_FLAG = 0 AND T.RDB$VIEW_BLR IS NULL ORDER BY "
         "R.RDB$RELATION_NAME, R.RDB$FIELD_POSITION");
  {
    // Keys by table, type and columns (their names too, unless the server
    // gave them); foreign keys with what they reference and their rules.
    db::Consulta q(c, "SELECT TRIM(RC.RDB$CONSTRAINT_TYPE), TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), "
                      "TRIM(RC.RDB$INDEX_NAME), TRIM(U.RDB$RELATION_NAME), TRIM(U.RDB$INDEX_NAME), "
                      "TRIM(REF.RDB$UPDATE_RULE), TRIM(REF.RDB$DELETE_RULE) FROM RDB$RELATION_CONSTRAINTS RC JOIN "
                      "RDB$RELATIONS T ON T.RDB$RELATION_NAME = RC.RDB$RELATION_NAME LEFT JOIN RDB$REF_CONSTRAINTS "
                      "REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS U "
                      "ON U.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ WHERE T.RDB$SYSTEM_FLAG = 0 AND "
                      "RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')");
    // This query has no ORDER BY, so the lines are sorted once all have been read.
    auto cur = q.abre();
    Linhas r;
    while (cur.proxima()) {
      std::string nome = cur.texto(2);
      // The columns come from the constraint's index (column 3). For example, a foreign key FK_T
      // on T(A) that references U's key on B, with rules CASCADE and RESTRICT, gives "FOREIGN KEY
      // T(A) FK_T -> U(B) CASCADE/RESTRICT".
      std::string l = cur.texto(0) + " " + cur.texto(1) + "(" + Campos(c, cur.texto(3)) + ")";
      // Names starting with INTEG are left out, because two databases can number the same
      // generated constraint differently.
      if (nome.rfind("INTEG", 0) != 0) l += " " + nome;
      // Column 4 is null unless the left joins found a referenced constraint, so only foreign keys
      // get the "->" part.
      if (!cur.nulo(4))
        l += " -> " + cur.texto(4) + "(" + Campos(c, cur.texto(5)) + ") " + cur.texto(6) + "/" + cur.texto(7);
      r.push_back(l);
    }
    std::sort(r.begin(), r.end());
    m["restricoes"] = r;
  }
  {
    // Indexes that back a constraint are skipped here, since restricoes already covers them.
    db::Consulta q(c, "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                      "COALESCE(I.RDB$INDEX_TYPE, 0) FROM RDB$INDICES I JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME "
                      "= I.RDB$RELATION_NAME WHERE T.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS (SELECT 1 FROM "
                      "RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) ORDER BY 1");
    auto cur = q.abre();
    // The "indices" entry is created only when at least one such index exists. A database with
    // none has no entry at all.
    while (cur.proxima())
      m["indices"].push_back(cur.texto(0) + " " + cur.texto(1) + "(" + Campos(c, cur.texto(0)) + ") " +
                             cur.texto(2) + "/" + cur.texto(3));
  }
  m["geradores"] = Coluna(c, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                             "ORDER BY 1");
  // Views are compared only by name and column order, not by their definition.
  m["visoes"] = Coluna(c, "SELECT TRIM(V.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATIONS V "
                          "JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = V.RDB$RELATION_NAME WHERE "
                          "V.RDB$SYSTEM_FLAG = 0 AND V.RDB$VIEW_BLR IS NOT NULL ORDER BY V.RDB$RELATION_NAME, "
                          "F.RDB$FIELD_POSITION");
  return m;
}

// Only the categories in `esperado` are checked, so extra categories in `obtido` are ignored. A
// missing category ends this helper through ASSERT_NE, but not the calling test.
void EsperaIguais(const std::map<std::string, Linhas>& esperado, const std::map<std::string, Linhas>& obtido,
                  const std::string& onde) {
  for (const auto& [tipo, linhas] : esperado) {
    auto it = obtido.find(tipo);
    ASSERT_NE(it, obtido.end()) << tipo;
    EXPECT_EQ(it->second, linhas) << onde << ": " << tipo;
  }
}

// This is a case-sensitive prefix test. A lowercase keyword or leading whitespace would not count
// as DDL.
bool ComecaComDDL(const std::string& l) {
  for (const char* p : {"CREATE ", "ALTER ", "DROP ", "DECLARE "})
    if (l.rfind(p, 0) == 0) return true;
  return false;
}

// The first run must create the reference schema. The second run must create nothing, and the
// script run must contain no DDL.
TEST(Sincronizar, OneRunBuildsTheReferenceSchemaAndTheNextHasNothingToCreate) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaReferencia(ref);
  // A fatal failure inside a helper only returns from that helper, so the test checks for it here
  // and stops.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CriaBase(alvo, {"aplicacao.sql"});

  // Default log file in the current directory.
  auto r = Roda(dir, Credenciais(), "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // Each expected text must equal one whole line of the log.
  auto log = LogSemHora(dir + "/Atualiza.txt");
  for (const char* l : {"Criando DOMAIN BUDGET", "Criando Tabela EMPLOYEE", "Criando Indice Secundário BUDGETX",
                        "Criando Gerador de Sequencia EMP_NO_GEN", "Criando Visão PHONE_LIST",
                        "Atualizando Modelos de Documento..."})
    EXPECT_NE(std::find(log.begin(), log.end(), l), log.end()) << l;
  // The progress text for the views step appears on the error stream.
  EXPECT_TRUE(r.erros.find("7 - Selecionado Visões....") != std::string::npos) << r.erros;
  // The reference's metadata is the expected side, so every one of its categories must match the
  // target.
  EsperaIguais(Metadados(ref), Metadados(alvo), "alvo");

  // Again: not a single statement of the schema steps.
  r = Roda(dir, Credenciais(), "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) + " --log dois.txt");
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // Any line containing "Criando" would mean the second run created something the first run left
  // out.
  for (const auto& l : LogSemHora(dir + "/dois.txt")) EXPECT_EQ(l.find("Criando"), std::string::npos) << l;

  // And as a script (default name in the current directory): only the
  // commit points of steps 2 and 3, then the reference data's statements.
  r = Roda(dir, Credenciais(),
           "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) + " --apenas-diferenca --log tres.txt");
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // ZYL.DIF is read from dir, the directory the program was run in.
  auto script = LeLinhas(dir + "/ZYL.DIF");
  // This guarantees both indexed lines exist before they are read.
  ASSERT_GE(script.size(), 2u);
  EXPECT_EQ(script[0], "COMMIT WORK;");
  EXPECT_EQ(script[1], "COMMIT WORK;");
  for (const auto& l : script) EXPECT_FALSE(ComecaComDDL(l)) << l;
}

// Both targets start from the same schema. One is changed only through the generated script
// applied by isql-fb, the other by a direct run.
TEST(Sincronizar, AScriptAppliedWithIsqlGivesTheSameSchemaAsADirectRun) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", direto = dir + "/direto.fdb", porScript = dir + "/script.fdb";
  CriaReferencia(ref);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CriaBase(direto, {"aplicacao.sql"});
  CriaBase(porScript, {"aplicacao.sql"});
  // This snapshot is taken before any run, to show that the difference run leaves the target
  // untouched.
  const auto vazio = Metadados(porScript);

  auto r = Roda(dir, Credenciais(),
                "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(porScript) +
                    " --apenas-diferenca --script diferenca.sql --log script.txt");
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  EsperaIguais(vazio, Metadados(porScript), "antes do script");
  // Both of isql's output streams go to one file, so any message at all, even with a zero exit
  // status, fails the next check.
  ASSERT_EQ(Executa("isql-fb -q -user sysdba -i " + Aspas(dir + "/diferenca.sql") + " " + Aspas(porScript) +
                    " >" + Aspas(dir + "/isql.txt") + " 2>&1"),
            0);
  EXPECT_EQ(LeTexto(dir + "/isql.txt"), "");

  r = Roda(dir, Credenciais(), "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(direto));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // The direct run is the expected side of the comparison.
  EsperaIguais(Metadados(direto), Metadados(porScript), "script");
}

// The application's reference data: a difference run changes nothing in the
// target (the parameter and message steps, which do not go through the
// script, are skipped); a real run then carries everything over with no
// failed statement.
TEST(Sincronizar, DifferenceRunLeavesTheTargetAsItWasAndTheRealRunIsClean) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  const std::string contagem =
      "SELECT (SELECT COUNT(*) FROM GPARAMETROS) || '/' || (SELECT COUNT(*) FROM GMSG) || '/' || (SELECT COUNT(*) "
      "FROM RB_FIELD) || '/' || (SELECT COUNT(*) FROM GOPCOESACESSO) || '/' || (SELECT COUNT(*) FROM TMODELODOC) "
      "FROM RDB$DATABASE";
  // Each call opens a fresh connection and returns the five row counts joined with '/', so one
  // string comparison covers all five tables.
  auto conta = [&] {
    db::Conexao c(Parametros(alvo));
    c.abre();
    return Valor(c, contagem);
  };
  const std::string antes = conta();

  auto r = Roda(dir, Credenciais(),
                "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) + " --apenas-diferenca --log dif.txt");
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // A difference run only writes the script, so every count must be unchanged.
  EXPECT_EQ(conta(), antes);
  const std::string script = LeTexto(dir + "/ZYL.DIF");
  // Reference data for RB_FIELD goes into the script, but the parameter table must not appear in
  // it at all.
  EXPECT_NE(script.find("INSERT INTO RB_FIELD"), std::string::npos);
  EXPECT_EQ(script.find("GPARAMETROS"), std::string::npos);

  r = Roda(dir, Credenciais(), "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo));
  // EXPECT is used instead of ASSERT so the counts are still checked when the exit code is wrong.
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_NE(conta(), antes);
  // As in an update run, steps 13 and 14 are skipped: parameters and
  // messages are the post-update fix-ups' (sincronizar --com-correcoes).
  db::Conexao c(Parametros(alvo));
  c.abre();
  // After the real run, GPARAMETROS must still have one row and GMSG three.
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM GPARAMETROS"), "1");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM GMSG"), "3");
}

// Both databases on the loopback server; user and password from the
// configured defaults (no ISC_ variables).
TEST(Sincronizar, ServerDatabasesWithTheConfiguredPassword) {
  ZYL_REQUER_SERVIDOR();
  const std::string dir = DirTemp();
  const std::string ref = BaseServidor("ref"), alvo = BaseServidor("alvo");
  CriaReferencia(ref);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CriaBase(alvo, {"aplicacao.sql"});
  // These variables are passed as a prefix to the command. ZYL_WINDIR points at the temporary
  // directory, and ZYL_SENHA_PADRAO carries the server's password.
  const std::string ambiente = "ZYL_WINDIR=" + Aspas(dir) + " ZYL_SENHA_PADRAO=" + Aspas(SenhaServidor());

  auto r = Roda(dir, ambiente, "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  EsperaIguais(Metadados(ref), Metadados(alvo), "alvo");

  r = Roda(dir, ambiente, "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) + " --log dois.txt");
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  // The second run must find nothing left to create on the server databases either.
  for (const auto& l : LogSemHora(dir + "/dois.txt")) EXPECT_EQ(l.find("Criando"), std::string::npos) << l;
}

// Expected exit codes: 3 when a statement failed, 1 when an error ended the run, and 2 for bad
// usage.
TEST(Sincronizar, ExitCodesTellFailedStatementsErrorsAndBadUsage) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "esquema_chaves.sql"});
  CriaBase(alvo, {"aplicacao.sql", "esquema_chaves_alvo.sql"});
  // This password is a marker: it must appear in no output stream and no log.
  const std::string senha = "segredo-que-nao-aparece";
  const std::string ambiente = "ISC_USER=SYSDBA ISC_PASSWORD=" + senha;
  const std::string bases = " --origem " + Aspas(ref) + " --destino " + Aspas(alvo);

  struct Caso {
    const char* nome;
    std::string argumentos;
    int codigo;
    const char* mensagem;  // expected in stdout + stderr
  };
  // The usage cases give an empty message, which find always locates at position 0, so for them
  // only the exit code is checked.
  const Caso casos[] = {
      // K2's primary key exists in the target under another name.
      {"falhas", "sincronizar" + bases + " --log falhas.txt", 3, "com 1 comando"},
      {"erro", "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(dir + "/nao-existe.fdb") +
                   " --log erro.txt",
       1, "Erro: "},
      {"script sem --apenas-diferenca", "sincronizar" + bases + " --script x.dif", 2, ""},
      {"sem --origem", "sincronizar --destino " + Aspas(alvo), 2, ""},
      {"senha na linha de comando", "sincronizar" + bases + " --senha x", 2, ""},
  };
  for (const auto& c : casos) {
    auto r = Roda(dir, ambiente, c.argumentos);
    EXPECT_EQ(r.codigo, c.codigo) << c.nome << "\n" << r.saida << r.erros;
    EXPECT_NE((r.saida + r.erros).find(c.mensagem), std::string::npos) << c.nome << "\n" << r.saida << r.erros;
    // Checked on both streams together, for every case, including the ones that end in error.
    EXPECT_EQ((r.saida + r.erros).find(senha), std::string::npos) << c.nome;
  }

  // The log of the "falhas" case must name the statement that failed.
  auto falhas = LogSemHora(dir + "/falhas.txt");
  EXPECT_NE(std::find(falhas.begin(), falhas.end(), "Erro Criando Chave Primaria PK_K2"), falhas.end());
  // The log is written also when an error ended the run, without the password.
  const std::string erro = LeTexto(dir + "/erro.txt");
  EXPECT_NE(erro.find("nao-existe.fdb"), std::string::npos) << erro;
  EXPECT_EQ(erro.find(senha), std::string::npos);
  // A usage error must stop the run before the script file is created.
  EXPECT_FALSE(std::ifstream(dir + "/x.dif").good());
}

}  // namespace
}  // namespace zyl::teste
