// The program run by a user who may not write the engine's lock directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "db/fb.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {
namespace {

TEST(UsuarioComum, SynchronisesEmbeddedDatabasesWithAPrivateLockDirectory) {
  // setpriv needs root to switch to another user, so the test is skipped without it.
  if (geteuid() != 0) GTEST_SKIP() << "precisa de root para rodar como outro usuário";
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "esquema_chaves.sql"});
  CriaBase(alvo, {"aplicacao.sql"});
  // The open directory lets nobody write logs and its own files there. The chown gives nobody the
  // two database files.
  ASSERT_EQ(Executa("chmod 0777 " + Aspas(dir) + " && chown nobody:nogroup " + Aspas(ref) + " " + Aspas(alvo)), 0);
  // The engine's own lock directory is not the user's to write.
  ASSERT_NE(Executa("setpriv --reuid=nobody --regid=nogroup --clear-groups test -w /tmp/firebird"), 0);

  // FIREBIRD_LOCK is unset, so the program itself must find a lock directory the user can write.
  const std::string cmd = "cd " + Aspas(dir) +
                          " && setpriv --reuid=nobody --regid=nogroup --clear-groups env -u FIREBIRD_LOCK HOME=" +
                          Aspas(dir) + " ISC_USER=SYSDBA ISC_PASSWORD=x " +
                          Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") + " sincronizar --origem " + Aspas(ref) +
                          " --destino " + Aspas(alvo) + " >saida.txt 2>&1";
  EXPECT_EQ(Executa(cmd), 0) << std::ifstream(dir + "/saida.txt").rdbuf();
  db::Conexao c(Parametros(alvo));
  c.abre();
  // The INTEGRA table, from the reference's script, must now exist in the target.
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'INTEGRA'"), "1");
}

}  // namespace
}  // namespace zyl::teste
