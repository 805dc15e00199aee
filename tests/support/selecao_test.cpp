/*
 * Checks how a selected database yields its server, connection string, folder, file path and
 * credentials. One helper builds a catalogue entry; the other builds a typed entry that starts
 * from a catalogue entry and switches to the typed fields. Each table row names its case, so a
 * failure message points at it.
 */
#include "support/selecao.h"

#include <gtest/gtest.h>

#include "support/utils.h"

namespace zyl::support {
namespace {

// Fills both the catalogue record and the typed fields with different values, so any result drawn
// from the wrong source would show up; the password is stored already passed through CriptBin.
BaseSelecionada DoCatalogo(std::string servidor, std::string caminho, std::string arquivo) {
  BaseSelecionada b;
  b.registro.Servidor = std::move(servidor);
  b.registro.CAMINHO = std::move(caminho);
  b.registro.BASEDADOS = std::move(arquivo);
  b.registro.FBUSERNAME = "SYSDBA";
  b.registro.FBPASSWORD = CriptBin("masterkey");
  // Typed fields that must be ignored while the catalogue is in use.
  b.EDSERVIDOR = "digitado";
  b.EDCAMINHO = "/digitado/";
  b.EdUserName = "outro";
  b.edPassword = "outra";
  return b;
}

BaseSelecionada Digitada(std::string servidor, std::string caminho) {
  // Starting from a full catalogue entry leaves catalogue values in place; the expectations show
  // they are ignored once usaCatalogo is false, and that the file path becomes the typed folder
  // plus ZYL.GDB.
  BaseSelecionada b = DoCatalogo("catalogo", "/catalogo/", "CATALOGO.FDB");
  b.usaCatalogo = false;
  b.EDSERVIDOR = std::move(servidor);
  b.EDCAMINHO = std::move(caminho);
  b.EdUserName = "operador";
  b.edPassword = "s3nh@";
  return b;
}

TEST(BaseSelecionada, PathsAndConnectionStrings) {
  const struct {
    const char* caso;
    BaseSelecionada base;
    std::string sufixo, servidor, conexao, caminho, arquivo;
  } casos[] = {
      {"servidor em minúsculas", DoCatalogo("srv01", "C:\\ZYL\\DADOS\\", "ZYL.GDB"), ArquivoDolar, "SRV01",
       "SRV01:C:\\ZYL\\DADOS\\$ZYL.FDB", "C:\\ZYL\\DADOS\\", "C:\\ZYL\\DADOS\\ZYL.GDB"},
      {"caminho sem separador final", DoCatalogo("srv01", "C:\\ZYL\\DADOS", "BASE.FDB"), "BASE.FDB", "SRV01",
       "SRV01:C:\\ZYL\\DADOSBASE.FDB", "C:\\ZYL\\DADOS", "C:\\ZYL\\DADOSBASE.FDB"},
      {"sufixo vazio", DoCatalogo("Srv-02", "/dados/", "A.FDB"), "", "SRV-02", "SRV-02:/dados/", "/dados/",
       "/dados/A.FDB"},
      {"catálogo sem servidor: caminho local", DoCatalogo("", "/srv/db/", "ZYL.FDB"), "ZYL.FDB", "",
       "/srv/db/ZYL.FDB", "/srv/db/", "/srv/db/ZYL.FDB"},
      {"base digitada", Digitada("servidor-b", "/dados/"), ArquivoDolar, "SERVIDOR-B",
       "SERVIDOR-B:/dados/$ZYL.FDB", "/dados/", "/dados/ZYL.GDB"},
      {"base digitada sem servidor", Digitada("", "/dados/"), "ZYL.PRG", "", "/dados/ZYL.PRG", "/dados/",
       "/dados/ZYL.GDB"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(GetServidor(c.base), c.servidor) << c.caso;
    EXPECT_EQ(GetConexao(c.base, c.sufixo), c.conexao) << c.caso;
    EXPECT_EQ(GetCaminho(c.base), c.caminho) << c.caso;
    EXPECT_EQ(GetArquivoBase(c.base), c.arquivo) << c.caso;
  }
}

TEST(BaseSelecionada, UserAndPasswordAreInStoredFormFromBothSources) {
  const BaseSelecionada catalogo = DoCatalogo("srv", "/d/", "A.FDB");
  EXPECT_EQ(GetUsuarioFB(catalogo), "SYSDBA");
  // The catalogue password comes back exactly as stored, while the typed one is returned in stored
  // form too, so CriptBin on either gives back the plain text.
  EXPECT_EQ(GetSenhaFB(catalogo), catalogo.registro.FBPASSWORD);  // as stored
  EXPECT_EQ(CriptBin(GetSenhaFB(catalogo)), "masterkey");

  const BaseSelecionada digitada = Digitada("srv", "/d/");
  EXPECT_EQ(GetUsuarioFB(digitada), "operador");
  EXPECT_NE(GetSenhaFB(digitada), "s3nh@");
  EXPECT_EQ(CriptBin(GetSenhaFB(digitada)), "s3nh@");
}

TEST(BaseSelecionada, ReferenceCopyName) { EXPECT_EQ(ArquivoDolar, "$ZYL.FDB"); }

}  // namespace
}  // namespace zyl::support
