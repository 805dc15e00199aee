// Pure rules of the wizard: the server and directory of a database file chosen
// by hand, the file-dialog filters and the command that opens the log.
#include <gtest/gtest.h>

#include "app/caminho_base.h"
#include "app/tela_janela.h"
#include "app/visualizador.h"

namespace zyl::app {
namespace {

TEST(CaminhoBase, ServidorECaminhoDoArquivoEscolhido) {
  struct Caso {
    const char* arquivo;
    const char* servidor;
    const char* caminho;
  };
  const Caso casos[] = {
      // Network path: the share named after a drive becomes that drive.
      {R"(\\SRV\D\BASES\EMPRESA.FDB)", "SRV", R"(D:\BASES\)"},
      {R"(\\srv01\C\ZYL\DADOS\ZYL.GDB)", "srv01", R"(C:\ZYL\DADOS\)"},
      // Files of this machine.
      {R"(C:\ZYL\DADOS\ZYL.GDB)", "localhost", R"(C:\ZYL\DADOS\)"},
      {"/srv/zyl/dados/ZYL.FDB", "localhost", "/srv/zyl/dados/"},
      {"/srv/zyl/dados com espaço/x.fdb", "localhost", "/srv/zyl/dados com espaço/"},
      // No backslash after the server name: no server name.
      {R"(\\SRVEMPRESA.FDB)", "", R"(:\\)"},
  };
  for (const auto& c : casos) {
    const BaseEscolhida b = SeparaCaminhoBase(c.arquivo);
    EXPECT_EQ(b.servidor, c.servidor) << c.arquivo;
    EXPECT_EQ(b.caminho, c.caminho) << c.arquivo;
  }
}

TEST(CaminhoBase, ServidorDeNoMaximo255Caracteres) {
  const std::string longo(300, 'S');
  const BaseEscolhida b = SeparaCaminhoBase("\\\\" + longo + "\\D\\X.FDB");
  EXPECT_EQ(b.servidor, "");  // the backslash after the name lies beyond 255 characters
}

TEST(FiltroArquivos, FiltroDoDialogoEmFormaQt) {
  EXPECT_EQ(FiltroQt("Firebird Database (*.GDB,*.FDB)|*.GDB;*.FDB|Todos os arquivos (*.*)|*.*"),
            "Firebird Database (*.GDB *.gdb *.FDB *.fdb);;Todos os arquivos (*)");
  EXPECT_EQ(FiltroQt("txt files(*.txt)|*.txt"), "txt files (*.txt)");
}

TEST(Visualizador, ComandoQueAbreOLog) {
  struct Caso {
    QString visual, editor;
    QString programa;
    QStringList argumentos;
  };
  const QString log = "/tmp/dir com espaço/Atualiza.txt";
  const Caso casos[] = {
      {"", "", "xdg-open", {log}},
      {"", "nano", "nano", {log}},
      {"code -w", "nano", "code", {"-w", log}},
      {"  ", "mousepad", "mousepad", {log}},
      // Shell characters are plain text: no shell is involved.
      {"gedit;rm", "", "gedit;rm", {log}},
  };
  for (const auto& c : casos) {
    const ComandoVisualizador r = ComandoParaLog(c.visual, c.editor, log);
    EXPECT_EQ(r.programa, c.programa) << c.visual.toStdString();
    EXPECT_EQ(r.argumentos, c.argumentos) << c.visual.toStdString();
  }
}

}  // namespace
}  // namespace zyl::app
