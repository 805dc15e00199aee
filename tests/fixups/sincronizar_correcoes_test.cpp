// "sincronizar --com-correcoes": the fix-ups around the pipeline, from the
// command line, on an old target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/fixtures.h"

namespace zyl::teste {
namespace {

int Roda(const std::string& dir, const std::string& argumentos) {
  const char* pw = std::getenv("ZYL_SYSDBA_PASSWORD");
  const std::string cmd = "cd " + Aspas(dir) + " && env ZYL_WINDIR=" + Aspas(dir) + " ISC_USER=SYSDBA ISC_PASSWORD=" +
                          Aspas(pw && *pw ? pw : "orchidbay") + " " + Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") +
                          " sincronizar " + argumentos + " >saida.txt 2>erros.txt </dev/null";
  return Executa(cmd);
}

TEST(SincronizarComCorrecoes, AnOldTargetIsBroughtToTheReferenceVersionAndASecondRunIsClean) {
  const std::string dir = DirTemp();
  CriaBase(dir + "/ref.fdb", {"aplicacao.sql", "correcoes_esquema.sql", "correcoes_referencia.sql"});
  CriaBase(dir + "/alvo.fdb", {"aplicacao.sql", "correcoes_esquema.sql", "correcoes_dados.sql"});
  const std::string args = "--origem ref.fdb --destino alvo.fdb --com-correcoes --log log.txt";
  // The first run meets the two columns of the old closing key (see the
  // fix-up tests): completed with failures.
  EXPECT_EQ(Roda(dir, args), 3);
  db::Conexao c(Parametros(dir + "/alvo.fdb"));
  c.abre();
  EXPECT_EQ(Valor(c, "SELECT VERSAO_BASE FROM GDIVERSOS"), "14.10.01");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM TREDUCAOZ WHERE IDREDUCAOZ IS NOT NULL"), "3");
  c.fecha();
  EXPECT_EQ(Roda(dir, args), 0);
}

}  // namespace
}  // namespace zyl::teste
