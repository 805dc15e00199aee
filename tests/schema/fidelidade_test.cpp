// Objects of Firebird 3 schemas that the schema steps must reproduce as the
// reference declares them. Each case is a small reference (and, for some, a
// target with part of it): a direct run, then a second run that finds nothing
// to do, and the difference script of the untouched target applied with
// isql-fb to a copy of it; both targets end with the reference's catalogue.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "par_de_bases.h"
#include "schema/relatorio.h"

namespace zyl::teste {
namespace {

using Linhas = std::vector<std::string>;

// The catalogue facts the steps reproduce, one line per object, with the
// names the server generates for indices left out; blanks and line breaks
// count as one blank.
const char* const kCatalogo[] = {
    // Domains.
    "SELECT TRIM(F.RDB$FIELD_NAME) || '|' || F.RDB$FIELD_TYPE || '|' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || '|' "
    "|| COALESCE(F.RDB$FIELD_SCALE, 0) || '|' || COALESCE(F.RDB$CHARACTER_LENGTH, 0) || '|' || "
    "COALESCE(F.RDB$FIELD_PRECISION, 0) || '|' || COALESCE(F.RDB$NULL_FLAG, 0) || '|' || "
    "COALESCE(F.RDB$CHARACTER_SET_ID, -1) || '|' || COALESCE(F.RDB$COLLATION_ID, -1) || '|' || "
    "COALESCE(F.RDB$DIMENSIONS, 0) || '|' || COALESCE(F.RDB$DEFAULT_SOURCE, '') || '|' || "
    "COALESCE(F.RDB$VALIDATION_SOURCE, '') FROM RDB$FIELDS F WHERE F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$' "
    "AND COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0",
    // Tables, temporary tables and views.
    "SELECT 'R|' || TRIM(RDB$RELATION_NAME) || '|' || COALESCE(RDB$RELATION_TYPE, 0) || '|' || "
    "COALESCE(RDB$VIEW_SOURCE, '') FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
    // Columns.
    "SELECT 'C|' || TRIM(R.RDB$RELATION_NAME) || '.' || TRIM(R.RDB$FIELD_NAME) || '|' || "
    "IIF(R.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(R.RDB$FIELD_SOURCE)) || '|' || F.RDB$FIELD_TYPE || '|' "
    "|| COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || '|' || COALESCE(F.RDB$FIELD_SCALE, 0) || '|' || "
    "COALESCE(F.RDB$CHARACTER_LENGTH, 0) || '|' || COALESCE(F.RDB$FIELD_PRECISION, 0) || '|' || "
    "COALESCE(R.RDB$NULL_FLAG, 0) || '|' || COALESCE(F.RDB$CHARACTER_SET_ID, -1) || '|' || "
    "COALESCE(R.RDB$COLLATION_ID, F.RDB$COLLATION_ID, -1) || '|' || COALESCE(F.RDB$DIMENSIONS, 0) || '|' || "
    "COALESCE(R.RDB$IDENTITY_TYPE, -1) || '|' || COALESCE(R.RDB$DEFAULT_SOURCE, '') || '|' || "
    "COALESCE(F.RDB$COMPUTED_SOURCE, '') FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
    "R.RDB$FIELD_SOURCE JOIN RDB$RELATIONS L ON L.RDB$RELATION_NAME = R.RDB$RELATION_NAME WHERE "
    "COALESCE(L.RDB$SYSTEM_FLAG, 0) = 0",
    // Array bounds of columns and domains.
    "SELECT 'D|' || TRIM(R.RDB$RELATION_NAME) || '.' || TRIM(R.RDB$FIELD_NAME) || '|' || D.RDB$DIMENSION || ':' "
    "|| D.RDB$LOWER_BOUND || ':' || D.RDB$UPPER_BOUND FROM RDB$RELATION_FIELDS R JOIN RDB$FIELD_DIMENSIONS D ON "
    "D.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$FIELD_SOURCE STARTING WITH 'RDB$' UNION ALL SELECT 'D|' || "
    "TRIM(D.RDB$FIELD_NAME) || '|' || D.RDB$DIMENSION || ':' || D.RDB$LOWER_BOUND || ':' || D.RDB$UPPER_BOUND "
    "FROM RDB$FIELD_DIMENSIONS D WHERE D.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'",
    // Indices with their columns or expression.
    "SELECT 'I|' || IIF(I.RDB$INDEX_NAME STARTING WITH 'RDB$', 'RDB$', TRIM(I.RDB$INDEX_NAME)) || '|' || "
    "TRIM(I.RDB$RELATION_NAME) || '|' || COALESCE(I.RDB$UNIQUE_FLAG, 0) || '|' || COALESCE(I.RDB$INDEX_TYPE, 0) "
    "|| '|' || COALESCE(I.RDB$EXPRESSION_SOURCE, '') || '|' || COALESCE((SELECT LIST(TRIM(S.RDB$FIELD_NAME) || "
    "'@' || S.RDB$FIELD_POSITION, ',') FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), '') "
    "FROM RDB$INDICES I JOIN RDB$RELATIONS L ON L.RDB$RELATION_NAME = I.RDB$RELATION_NAME WHERE "
    "COALESCE(L.RDB$SYSTEM_FLAG, 0) = 0",
    // Keys and foreign keys.
    "SELECT 'K|' || TRIM(C.RDB$CONSTRAINT_NAME) || '|' || TRIM(C.RDB$CONSTRAINT_TYPE) || '|' || "
    "TRIM(C.RDB$RELATION_NAME) || '|' || IIF(C.RDB$INDEX_NAME STARTING WITH 'RDB$', 'RDB$', "
    "TRIM(C.RDB$INDEX_NAME)) || '|' || COALESCE((SELECT TRIM(F.RDB$CONST_NAME_UQ) || '|' || "
    "TRIM(F.RDB$UPDATE_RULE) || '|' || TRIM(F.RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS F WHERE "
    "F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME), '') FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS L ON "
    "L.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(L.RDB$SYSTEM_FLAG, 0) = 0 AND "
    "C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')",
    // Generators (the identity columns' are the server's).
    "SELECT 'G|' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
    // External functions and their arguments.
    "SELECT 'F|' || TRIM(RDB$FUNCTION_NAME) || '|' || TRIM(RDB$MODULE_NAME) || '|' || TRIM(RDB$ENTRYPOINT) || "
    "'|' || RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS WHERE RDB$LEGACY_FLAG = 1",
    "SELECT 'A|' || TRIM(A.RDB$FUNCTION_NAME) || '|' || A.RDB$ARGUMENT_POSITION || '|' || "
    "COALESCE(A.RDB$MECHANISM, 0) || '|' || A.RDB$FIELD_TYPE || '|' || COALESCE(A.RDB$FIELD_LENGTH, 0) FROM "
    "RDB$FUNCTION_ARGUMENTS A JOIN RDB$FUNCTIONS F ON F.RDB$FUNCTION_NAME = A.RDB$FUNCTION_NAME WHERE "
    "F.RDB$LEGACY_FLAG = 1",
};

// Runs every catalogue query on its own connection and squeezes each run of blanks or line breaks
// to one blank, so "A  \n B" becomes "A B". Sorting makes two catalogues equal whatever order the
// server returns the objects in.
Linhas Catalogo(const std::string& base) {
  db::Conexao c(Parametros(base));
  c.abre();
  Linhas r;
  static const std::regex brancos("\\s+");
  for (const char* sql : kCatalogo)
    for (auto& l : Coluna(c, sql)) r.push_back(std::regex_replace(l, brancos, " "));
  std::sort(r.begin(), r.end());
  return r;
}

// A case names one reference script and, optionally, one target script; its name is also the
// test's name.
struct Caso {
  const char* nome;
  const char* referencia;
  const char* alvo;  // nullptr: an empty target
};

// Lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nome; }

// Combines the two-database fixture (services s, steps e, paths ref_, alvo_ and dir_) with one
// Caso per instance.
class FidelidadeTest : public ParDeBases, public ::testing::WithParamInterface<Caso> {
 protected:
  // Sets the step bar to 13 steps, then runs the seven schema steps in a fixed order: domains,
  // tables, indices, foreign keys, generators, functions, views.
  void Passos1a7() {
    s.BarraPassos(13, 0);
    e.AtualizaDominios();
    e.AtualizaTabelas();
    e.AtualizaIndices();
    e.AtualizaChavesExternas();
    e.AtualizaGeradores();
    e.AtualizaFuncoes();
    e.AtualizaVisoes();
  }
  // The target scripts for CriaBase and Prepara: an empty list when the case has no target, which
  // gives an empty target.
  Linhas Alvos() const { return GetParam().alvo ? Linhas{GetParam().alvo} : Linhas{}; }
};

TEST_P(FidelidadeTest, DirectRunAndDifferenceScriptEndWithTheReferencesCatalogue) {
  // The reference catalogue is read once, before any pass, and every target is compared with it.
  Prepara({GetParam().referencia}, Alvos());
  const Linhas referencia = Catalogo(ref_);

  // The first pass's MemoSQL is kept as the difference script. It is later applied to a copy of
  // the untouched target.
  NovaPassada(true);
  Passos1a7();
  const Linhas script = s.MemoSQL;
  EXPECT_EQ(s.vErrorsCount, 0);

  // The direct pass must end with no counted error, no log line holding "Erro", and a target
  // catalogue equal to the reference's.
  NovaPassada(false);
  Passos1a7();
  EXPECT_EQ(s.vErrorsCount, 0);
  for (const auto& l : Log()) EXPECT_EQ(l.find("Erro"), std::string::npos) << l;
  EXPECT_EQ(Catalogo(alvo_), referencia);
  // The report finds nothing left but what the steps do not create.
  const Linhas relatorio =
      std::string(GetParam().nome) == "funcoes"
          ? Linhas{"Diferenças de estrutura entre a referência e a base:",
                   "  Funções PSQL ausentes (não criadas pela atualização) (1): PF",
                   "  Pacotes ausentes (não criados pela atualização) (1): PK"}
          : Linhas{"Nenhuma diferença de estrutura entre a referência e a base."};
  // RelatorioDiferencas reads the services' open reference and target, so it sees the target as
  // the direct pass left it.
  EXPECT_EQ(schema::RelatorioDiferencas(s), relatorio);

  // Nothing is left for the next run.
  NovaPassada(true);
  // A second script pass over the updated target may hold only "COMMIT WORK;" lines; any other
  // line would be work the direct pass left undone.
  Passos1a7();
  for (const auto& l : s.MemoSQL) EXPECT_EQ(l, "COMMIT WORK;");

  // The difference script, applied to a copy of the untouched target.
  const std::string alvo2 = dir_ + "/alvo2.fdb";
  // The copy is rebuilt from the same target scripts, so it matches the target as it was before
  // the direct pass.
  CriaBase(alvo2, Alvos());
  const std::string arquivo = dir_ + "/ZYL.DIF";
  {
    // Each script line ends in a bare LF in a binary stream, so the statements' own bytes reach
    // isql-fb unchanged.
    std::ofstream f(arquivo, std::ios::binary);
    for (const auto& l : script) f << l << "\n";
  }
  const std::string saida = dir_ + "/isql.txt";
  // bash sources the project's settings script and then runs isql-fb quietly (-q), stopping at the
  // first error (-b). Both output streams go to isql.txt, so any message from isql-fb fails the
  // test below.
  const int rc = Executa("bash -c " + Aspas(". " + Aspas(std::string(ZYL_SOURCE_DIR) + "/scripts/settings.sh") +
                                            "; isql-fb -q -b -user SYSDBA -i " + Aspas(arquivo) + " " + Aspas(alvo2)) +
                         " >" + Aspas(saida) + " 2>&1");
  std::ifstream f(saida);
  std::stringstream mensagens;
  mensagens << f.rdbuf();
  // A zero exit code alone is not enough: any output at all counts as a failure, and it is printed
  // when the test fails.
  EXPECT_EQ(rc, 0) << mensagens.str();
  EXPECT_EQ(mensagens.str(), "");
  // The script's result must match the reference exactly as the direct run's did.
  EXPECT_EQ(Catalogo(alvo2), referencia);
}

// Each case is named after its nome. Those with a target script start from a target that already
// holds part of the reference.
INSTANTIATE_TEST_SUITE_P(
    Casos, FidelidadeTest,
    ::testing::Values(Caso{"comentarios", "fidelidade_comentarios.sql", nullptr},
                      Caso{"nomes", "fidelidade_nomes.sql", nullptr},
                      Caso{"nomes_tabela_existente", "fidelidade_nomes.sql", "fidelidade_nomes_alvo.sql"},
                      Caso{"computados", "fidelidade_computados.sql", "fidelidade_computados_alvo.sql"},
                      Caso{"matrizes", "fidelidade_matrizes.sql", nullptr},
                      Caso{"identidade", "fidelidade_identidade.sql", nullptr},
                      Caso{"temporarias", "fidelidade_temporarias.sql", nullptr},
                      Caso{"caracteres", "fidelidade_caracteres.sql", nullptr},
                      Caso{"indices", "fidelidade_indices.sql", nullptr},
                      Caso{"funcoes", "fidelidade_funcoes.sql", nullptr},
                      Caso{"argumentos", "fidelidade_argumentos.sql", nullptr},
                      Caso{"usando_indice", "fidelidade_usando_indice.sql", nullptr}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace zyl::teste
