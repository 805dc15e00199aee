// The update run against databases of the loopback server, with another
// program attached to the target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "cenario_atualizacao.h"
#include "run/conexoes.h"

namespace zyl::teste {
namespace {

// Fixture that builds the target and reference databases through the loopback server instead of by
// a local file path.
class AtualizacaoServidorTest : public CenarioAtualizacao {
 protected:
  // A directory the server may write, with the target and the reference
  // copy made through the server.
  support::BaseSelecionada BaseNoServidor(const std::string& nome) {
    const char* d = std::getenv("ZYL_FBSERVER_DIR");
    // The base directory comes from ZYL_FBSERVER_DIR when it is set and non-empty; the pid and the
    // name keep separate runs apart, and the trailing slash lets CAMINHO be joined directly to
    // file names.
    const std::string dir = std::string(d && *d ? d : "/tmp/zyl-fbserver-db") + "/" + std::to_string(getpid()) +
                            "-" + nome + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Opened to every user so the server process can create the databases inside it.
    chmod(dir.c_str(), 0777);
    CriaBase("localhost:" + dir + "ZYL.GDB", {"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_logins.sql"});
    CriaBase("localhost:" + dir + support::ArquivoDolar, kScriptsReferencia);
    support::BaseSelecionada b;
    b.registro.Descricao = nome;
    b.registro.Servidor = "localhost";
    b.registro.CAMINHO = dir;
    b.registro.BASEDADOS = "ZYL.GDB";
    b.registro.FBUSERNAME = "SYSDBA";
    b.registro.FBPASSWORD = support::CriptBin(Senha());
    return b;
  }
};

TEST_F(AtualizacaoServidorTest, AnotherProgramsAttachmentIsCountedAndTheRunGoesOn) {
  ZYL_REQUER_SERVIDOR();
  auto b = BaseNoServidor("servidor");
  const std::string alvo = "localhost:" + b.registro.CAMINHO + "ZYL.GDB";

  // isql-fb stays attached while its input is open.
  const std::string cmd = "exec isql-fb -q -user SYSDBA -password " + Aspas(Senha()) + " " + Aspas(alvo) +
                          " >/dev/null 2>&1";
  FILE* outro = popen(cmd.c_str(), "w");
  ASSERT_NE(outro, nullptr);
  int n = 0;
  // Polls up to 100 times at 100 ms, about ten seconds, until the server counts the attachment of
  // isql-fb.
  for (int i = 0; i < 100 && (n = run::ContaConexoes(Parametros(alvo))) < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(n, 1);

  // The queued answer accepts going on when the screen reports the other connection.
  tela.respostasUsuarios.push_back(true);
  const auto fim = Roda({b}, Opcoes());
  // Closing isql-fb only after the run keeps the attachment open for the whole run.
  pclose(outro);

  ASSERT_EQ(fim, run::FimAtualizacao::Concluida) << erro_;
  ASSERT_EQ(tela.usuarios.size(), 1u);
  EXPECT_EQ(tela.usuarios[0].first, "Existem 1 conexões ativas neste banco.");
  EXPECT_EQ(tela.usuarios[0].second, (Logins{{"MARIA", "CAIXA-01"}, {"JOÃO", "ESCRITÓRIO"}}));
  EXPECT_TRUE(Contem(Log(), "Conexão Destino: LOCALHOST:" + b.registro.CAMINHO + "ZYL.GDB"));
  EXPECT_TRUE(TemColuna(alvo, "CLIENTE", "CIDADE"));
  // A concluded run leaves no reference copy behind in the server directory.
  EXPECT_FALSE(fs::exists(b.registro.CAMINHO + support::ArquivoDolar));
  fs::remove_all(b.registro.CAMINHO);
}

}  // namespace
}  // namespace zyl::teste
