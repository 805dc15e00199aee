// The commands of the update run (atualizar, backup, criar-referencia), run
// as separate processes without a terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db/fb.h"
#include "support/selecao.h"
#include "support/utils.h"
#include "testsupport/cds_writer.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {
namespace {

namespace fs = std::filesystem;
using Linhas = std::vector<std::string>;

// Schema scripts for the reference copy and for the base to update.
const Linhas kReferencia = {"aplicacao.sql", "atualizacao_referencia.sql"};
const Linhas kAlvo = {"aplicacao.sql", "atualizacao_alvo.sql"};

// The password comes from the fixture's connection parameters, so the child process logs in like
// the test's own connections.
std::string Senha() { return Parametros("").senha; }

void Copia(const Linhas& scripts, const std::string& destino) { CopiaDeModelo(scripts, destino); }

Linhas Consulta(const std::string& base, const std::string& sql) {
  db::Conexao c(Parametros(base));
  c.abre();
  return Coluna(c, sql);
}

// True when table CLIENTE has a column CIDADE; the tests use it as the sign that an update reached
// a base.
bool TemCidade(const std::string& base) {
  return Consulta(base, "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CLIENTE' AND "
                        "RDB$FIELD_NAME = 'CIDADE'")
             .size() == 1;
}

// `codigo` starts at -1 and holds whatever `Executa` returns for the command.
struct Resultado {
  int codigo = -1;
  std::string saida, erros;
};

class AtualizarTest : public ::testing::Test {
 protected:
  // Each test gets its own root and configuration directory, so catalogues and logs do not leak
  // between tests.
  void SetUp() override {
    raiz_ = DirTemp();
    windir_ = raiz_ + "/windir";
    fs::create_directories(windir_);
  }
  // raiz/nome/ with the target ZYL.GDB and the reference copy.
  std::string Base(const std::string& nome, const Linhas& alvo = kAlvo, bool referencia = true) {
    const std::string dir = raiz_ + "/" + nome + "/";
    fs::create_directories(dir);
    if (!alvo.empty()) Copia(alvo, dir + "ZYL.GDB");
    if (referencia) Copia(kReferencia, dir + support::ArquivoDolar);
    return dir;
  }
  void Catalogo(const std::vector<std::pair<std::string, std::string>>& bases) {
    std::vector<support::RegistroBase> regs;
    for (const auto& [descricao, dir] : bases) {
      support::RegistroBase r;
      r.Descricao = descricao;
      r.CAMINHO = dir;
      r.BASEDADOS = "ZYL.GDB";
      regs.push_back(r);
    }
    testsupport::GravaArquivo(windir_ + "/ZYLBASE.CDS", testsupport::EscreveCatalogoXml(regs));
  }
  // The shell runs in the root, so a log written to the working directory lands where `Log()`
  // reads it. ISC_USER and ISC_PASSWORD are cleared and then set, and stdin comes from /dev/null
  // so the command has no terminal.
  Resultado Roda(const std::string& argumentos) {
    const std::string out = raiz_ + "/stdout.txt", err = raiz_ + "/stderr.txt";
    const std::string cmd = "cd " + Aspas(raiz_) + " && env -u ISC_USER -u ISC_PASSWORD ZYL_WINDIR=" +
                            Aspas(windir_) + " ISC_USER=SYSDBA ISC_PASSWORD=" + Aspas(Senha()) + " " +
                            Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") + " " + argumentos + " >" + Aspas(out) +
                            " 2>" + Aspas(err) + " </dev/null";
    Resultado r;
    r.codigo = Executa(cmd);
    r.saida = LeTexto(out);
    r.erros = LeTexto(err);
    return r;
  }
  std::string Log() const { return LeTexto(raiz_ + "/Atualiza.txt"); }
  // Searching resumes one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  static size_t Ocorrencias(const std::string& texto, const std::string& parte) {
    size_t n = 0;
    for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
  }

  std::string raiz_, windir_;
};

// Base B also gets the duplicates script. Selecting B and A gives exit code 3 with failed commands
// reported, yet both are updated in catalogue order and C is untouched. A default run also makes a
// backup and deletes the reference copy.
TEST_F(AtualizarTest, CatalogueBasesAreUpdatedAndBackedUp) {
  const std::string a = Base("a"), b = Base("b", {"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_duplicados.sql"});
  const std::string c = Base("c");
  Catalogo({{"Loja A", a}, {"Loja B", b}, {"Loja C", c}});
  const Resultado r = Roda("atualizar --base 'Loja B' --base 'Loja A' --sim");
  EXPECT_EQ(r.codigo, 3) << r.erros;
  EXPECT_NE(r.saida.find("comando(s) com falha"), std::string::npos) << r.saida;
  const std::string log = Log();
  EXPECT_EQ(Ocorrencias(log, "Início da Atualização em "), 2u);
  EXPECT_EQ(Ocorrencias(log, "Fim Atualização - duração "), 2u);
  // Catalogue order, whatever the order of the options.
  EXPECT_LT(log.find("Base: Loja A"), log.find("Base: Loja B"));
  EXPECT_TRUE(TemCidade(a + "ZYL.GDB"));
  EXPECT_TRUE(TemCidade(b + "ZYL.GDB"));
  EXPECT_FALSE(TemCidade(c + "ZYL.GDB"));
  EXPECT_TRUE(fs::exists(a + "Backup/ZYL.GDB"));
  EXPECT_FALSE(fs::exists(a + support::ArquivoDolar));
}

TEST_F(AtualizarTest, ExitCodesTellHowTheRunEnded) {
  struct Caso {
    std::string nome, argumentos;
    int codigo;
    std::string mensagem;  // on stdout or stderr
  };
  // "sem" has a reference copy but no ZYL.GDB, and "ruim" gets a text file in place of the
  // reference copy. Only "ok" is in the catalogue, so the last case's `--todas` updates it.
  const std::string ok = Base("ok"), sem = Base("sem", {}), ruim = Base("ruim", kAlvo, false);
  std::ofstream(ruim + support::ArquivoDolar) << "não é uma base";
  Catalogo({{"Loja", ok}});
  // Codes seen: 4 for a run not confirmed or a missing base file, 1 for an error, 2 for a bad
  // choice of bases, and 0 for success.
  const std::vector<Caso> casos = {
      {"sem confirmação", "atualizar --caminho " + ok + " --sem-backup", 4, "não confirmada"},
      {"arquivo ausente", "atualizar --caminho " + sem + " --sim", 4, "ZYL.GDB não Encontrado !!!"},
      {"erro", "atualizar --caminho " + ruim + " --sim --sem-backup", 1, "Erro: "},
      {"duas escolhas", "atualizar --caminho " + ok + " --todas --sim", 2, "indique a base"},
      {"base desconhecida", "atualizar --base Outra --sim", 2, "base não encontrada no catálogo"},
      {"sem falhas", "atualizar --todas --sim --sem-backup --manter-referencia", 0, "concluída sem falhas"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Resultado r = Roda(c.argumentos);
    EXPECT_EQ(r.codigo, c.codigo) << r.saida << r.erros;
    EXPECT_NE((r.saida + r.erros).find(c.mensagem), std::string::npos) << r.saida << r.erros;
  }
  EXPECT_TRUE(TemCidade(ok + "ZYL.GDB"));
}

TEST_F(AtualizarTest, BackupCommandKeepsTodaysCopyWithoutATerminal) {
  const std::string dir = Base("copia", kAlvo, false);
  // The first call passes the path without its trailing slash and the second with it; both forms
  // are accepted.
  Resultado r = Roda("backup --caminho " + dir.substr(0, dir.size() - 1));
  EXPECT_EQ(r.codigo, 0) << r.erros;
  EXPECT_EQ(LeTexto(dir + "Backup/ZYL.GDB"), LeTexto(dir + "ZYL.GDB"));
  std::ofstream(dir + "Backup/ZYL.GDB", std::ios::binary) << "cópia de hoje";
  // The fake copy gets the base's modification time, and the command then treats it as a backup of
  // the same date. Without a terminal the overwrite question is answered No, giving exit code 4
  // and leaving the copy unchanged.
  fs::last_write_time(dir + "Backup/ZYL.GDB", fs::last_write_time(dir + "ZYL.GDB"));
  r = Roda("backup --caminho " + dir);
  EXPECT_EQ(r.codigo, 4) << r.erros;
  EXPECT_NE(r.erros.find("Ja foi feito backup nesta data. Confirma sobrepor o arquivo ? Não (sem terminal)"),
            std::string::npos)
      << r.erros;
  EXPECT_EQ(LeTexto(dir + "Backup/ZYL.GDB"), "cópia de hoje");
  r = Roda("backup --caminho " + raiz_ + "/nada/");
  EXPECT_EQ(r.codigo, 4);
  EXPECT_NE(r.erros.find("não Encontrado !!!"), std::string::npos) << r.erros;
}

TEST_F(AtualizarTest, CriarReferenciaStampsTheGivenVersion) {
  const std::string dir = raiz_ + "/mestre/";
  fs::create_directories(dir);
  Copia({"aplicacao.sql"}, dir + "ZYLTMP.FDB");
  Copia(kReferencia, dir + "ZYL.PRG");
  // The malformed version "1x.02.00" gives exit code 2 and creates no reference copy; "20.02.00"
  // is then written into both the new reference copy and ZYL.PRG.
  Resultado r = Roda("criar-referencia --caminho " + dir + " --versao 1x.02.00");
  EXPECT_EQ(r.codigo, 2) << r.erros;
  EXPECT_FALSE(fs::exists(dir + support::ArquivoDolar));
  r = Roda("criar-referencia --caminho " + dir + " --versao 20.02.00");
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(Consulta(dir + support::ArquivoDolar, "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{"20.02.00"});
  EXPECT_EQ(Consulta(dir + "ZYL.PRG", "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{"20.02.00"});
}

TEST_F(AtualizarTest, LoggedInUsersStopTheRunWithoutATerminal) {
  ZYL_REQUER_SERVIDOR();
  const char* d = std::getenv("ZYL_FBSERVER_DIR");
  // A directory under ZYL_FBSERVER_DIR, or the /tmp default, named with this process id. It is
  // emptied first and opened to all users.
  const std::string dir = std::string(d && *d ? d : "/tmp/zyl-fbserver-db") + "/" + std::to_string(getpid()) +
                          "-cli-logins/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all);
  CriaBase("localhost:" + dir + "ZYL.GDB", {"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_logins.sql"});
  CriaBase("localhost:" + dir + support::ArquivoDolar, kReferencia);
  // Another program attached to the target while the command runs.
  const std::string alvo = "localhost:" + dir + "ZYL.GDB";
  // isql-fb's stdin is the pipe, so it stays attached to the target until `pclose`.
  FILE* outro = popen(("exec isql-fb -q -user SYSDBA -password " + Aspas(Senha()) + " " + Aspas(alvo) +
                       " >/dev/null 2>&1")
                          .c_str(),
                      "w");
  ASSERT_NE(outro, nullptr);
  // Polls up to 100 times at 100 ms. Two user attachments means isql-fb plus the query's own
  // connection.
  for (int i = 0; i < 100; ++i) {
    if (Consulta(alvo, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0") == Linhas{"2"}) break;
    usleep(100000);
  }
  const Resultado r = Roda("atualizar --servidor localhost --caminho " + dir + " --sim --sem-backup");
  pclose(outro);
  // With no terminal, the users question is answered Cancel: exit code 4, the logged-in user and
  // computer listed tab-separated on stderr, log lines ending in CRLF, the target not updated and
  // the reference copy kept.
  EXPECT_EQ(r.codigo, 4) << r.saida << r.erros;
  EXPECT_NE(r.erros.find("MARIA\tCAIXA-01"), std::string::npos) << r.erros;
  const std::string log = Log();
  EXPECT_NE(log.find("Pergunta: Existem 1 conexões ativas neste banco. Resposta: Cancelar (sem terminal)\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Nao foi Possivel Atualizar...\r\n"), std::string::npos);
  EXPECT_FALSE(TemCidade(alvo));
  EXPECT_TRUE(fs::exists(dir + support::ArquivoDolar));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zyl::teste
