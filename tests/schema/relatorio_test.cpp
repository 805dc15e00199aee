// The report of what the synchronisation leaves different.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "par_de_bases.h"
#include "schema/relatorio.h"

namespace zyl::teste {
namespace {

using Linhas = std::vector<std::string>;
using RelatorioTest = ParDeBases;

// The expected list has a header line, then one line per kind of object that differs. Each line
// gives a label, the count in parentheses and the names joined by ", ". For example, the nullness
// line names CLI.NOME and PED.CLI, so its count is 2.
TEST_F(RelatorioTest, ListsKindByKindWhatTheTargetLacksOrHoldsOtherwise) {
  // The two script lists build the two databases being compared. The second list, with the _alvo
  // schema, matches the target file used by the command-line test below.
  Prepara({"esquema_relatorio.sql"}, {"esquema_relatorio_alvo.sql"});
  // Counts the target's tables, their fields and their indices, joined with ':' into one value. A
  // single comparison before and after then detects any structural change the report might cause.
  const std::string contagem =
      "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || ':' || (SELECT COUNT(*) FROM RDB$RELATION_FIELDS) || ':' || "
      "(SELECT COUNT(*) FROM RDB$INDICES) FROM RDB$DATABASE";
  const auto antes = NoAlvo(contagem);
  NovaPassada(false);
  EXPECT_EQ(schema::RelatorioDiferencas(s),
            (Linhas{"Diferenças de estrutura entre a referência e a base:",
                    "  Domínios ausentes (1): DOUTRO",
                    "  Domínios com outra definição (1): DSTATUS",
                    "  Tabelas ausentes (1): NOVA",
                    "  Campos ausentes (1): CLI.OBS",
                    "  Campos com outro tipo (1): CLI.NOME",
                    "  Campos com outra nulidade (2): CLI.NOME, PED.CLI",
                    "  Campos com outro valor padrão (1): CLI.LIMITE",
                    "  Chaves primárias e únicas em outros campos (1): PK_PED",
                    "  Índices ausentes (1): IX_CLI_OBS",
                    "  Índices em outros campos (1): IX_CLI_NOME",
                    "  Chaves externas ausentes (1): FK_PED_CLI",
                    "  Geradores ausentes (1): GEN_CLI",
                    "  Visões ausentes (1): VNOVA",
                    "  Visões com outra definição (1): VCLI",
                    "  Restrições CHECK ausentes (não criadas pela atualização) (1): CK_LIMITE",
                    "  Procedimentos ausentes (não criados pela atualização) (1): P_LIMPA",
                    "  Gatilhos ausentes (não criados pela atualização) (1): TG_CLI",
                    "  Funções PSQL ausentes (não criadas pela atualização) (1): F_DOBRO",
                    "  Exceções ausentes (não criadas pela atualização) (1): E_FALHA"}));
  // Read only: nothing executed, nothing changed.
  EXPECT_TRUE(s.MemoLog.empty());
  EXPECT_EQ(s.vErrorsCount, 0);
  // The same three counts as before the report, so the target's catalogue was not touched.
  EXPECT_EQ(NoAlvo(contagem), antes);
}

// Uses the same schemas plus aplicacao.sql on both sides, but this time the update runs. The
// expected report keeps only what the update does not repair: other definitions, types, nullness,
// defaults and key fields, plus the five kinds marked as not created. Missing domains, tables,
// fields, indexes, foreign keys, generators and views no longer appear.
TEST_F(RelatorioTest, ThePipelineLogsWhatItLeavesDifferent) {
  Prepara({"aplicacao.sql", "esquema_relatorio.sql"}, {"aplicacao.sql", "esquema_relatorio_alvo.sql"});
  NovaPassada(false);
  e.AtualizaEstrutura();
  const Linhas esperado = {"Diferenças de estrutura entre a referência e a base:",
                           "  Domínios com outra definição (1): DSTATUS",
                           "  Campos com outro tipo (1): CLI.NOME",
                           "  Campos com outra nulidade (2): CLI.NOME, PED.CLI",
                           "  Campos com outro valor padrão (1): CLI.LIMITE",
                           "  Chaves primárias e únicas em outros campos (1): PK_PED",
                           "  Visões com outra definição (1): VCLI",
                           "  Restrições CHECK ausentes (não criadas pela atualização) (1): CK_LIMITE",
                           "  Procedimentos ausentes (não criados pela atualização) (1): P_LIMPA",
                           "  Gatilhos ausentes (não criados pela atualização) (1): TG_CLI",
                           "  Funções PSQL ausentes (não criadas pela atualização) (1): F_DOBRO",
                           "  Exceções ausentes (não criadas pela atualização) (1): E_FALHA"};
  // The report kept after AtualizaEstrutura must equal the expected lines exactly, in the same
  // order of kinds.
  EXPECT_EQ(e.relatorio(), esperado);
  const auto log = Log();
  // Guards the iterator arithmetic below, which needs at least as many log lines as report lines.
  ASSERT_GE(log.size(), esperado.size());
  // The report must be the final lines of the log, so nothing is logged after it.
  EXPECT_EQ(Linhas(log.end() - esperado.size(), log.end()), esperado);
}

// The sincronizar command writes the report also to a text file of its own.
TEST_F(RelatorioTest, SincronizarWritesTheReportToTheFileItIsGiven) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "esquema_relatorio.sql"});
  CriaBase(alvo, {"aplicacao.sql", "esquema_relatorio_alvo.sql"});
  const std::string saida = dir + "/saida.txt";
  const char* pw = std::getenv("ZYL_SYSDBA_PASSWORD");
  // The command runs from the temporary directory, so the relative name diferencas.txt is created
  // there. Output and errors go to saida.txt, and stdin is /dev/null so a prompt cannot block the
  // run. The password comes from ZYL_SYSDBA_PASSWORD when it is set and not empty, otherwise from
  // the fixed default.
  const std::string cmd = "cd " + Aspas(dir) + " && env ISC_USER=SYSDBA ISC_PASSWORD=" +
                          Aspas(pw && *pw ? pw : "orchidbay") + " " + Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") +
                          " sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) +
                          " --apenas-diferenca --relatorio diferencas.txt >" + Aspas(saida) + " 2>&1 </dev/null";
  Executa(cmd);
  // Opened in binary so line endings arrive untouched. The loop then drops a trailing CR, so CRLF
  // and LF files compare the same.
  std::ifstream f(dir + "/diferencas.txt", std::ios::binary);
  ASSERT_TRUE(f.good()) << cmd;
  Linhas linhas;
  std::string l;
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    linhas.push_back(l);
  }
  // The target is left as it was: everything is still different.
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], "Diferenças de estrutura entre a referência e a base:");
  EXPECT_EQ(linhas[1], "  Domínios ausentes (1): DOUTRO");
  EXPECT_EQ(linhas.back(), "  Exceções ausentes (não criadas pela atualização) (1): E_FALHA");
}

}  // namespace
}  // namespace zyl::teste
