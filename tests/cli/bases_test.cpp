// The "bases" command of the command-line program, run as a separate process
// with the configuration directory pointed at a temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/config.h"
#include "support/utils.h"
#include "testsupport/cds_writer.h"

namespace zyl {
namespace {

using testsupport::DiretorioTemporario;
using testsupport::GravaArquivo;
using testsupport::LeArquivo;

// Exit status and captured output of one run; codigo stays -1 when the program did not exit
// normally, for example when a signal killed it.
struct Resultado {
  int codigo = -1;
  std::string saida, erros;
};

// Runs the program with ZYL_WINDIR=`windir` and the given arguments.
Resultado Executa(const DiretorioTemporario& saidas, const std::string& windir, const std::string& argumentos) {
  const std::string out = saidas.Arquivo("stdout.txt");
  const std::string err = saidas.Arquivo("stderr.txt");
  // Output goes to files because std::system does not capture it. Stdin comes from /dev/null so
  // the program cannot wait on terminal input.
  const std::string comando = "ZYL_WINDIR='" + windir + "' '" ZYL_BINARY_DIR "/zyl-atualizador-cli' " +
                              argumentos + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int estado = std::system(comando.c_str());
  Resultado r;
  // std::system returns a wait status. WEXITSTATUS gives 0–255 only after a normal exit, so any
  // other ending is recorded as -1.
  r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  r.saida = LeArquivo(out);
  r.erros = LeArquivo(err);
  return r;
}

class BasesTest : public ::testing::Test {
 protected:
  DiretorioTemporario windir;
  // Output files go in their own directory so they never appear among the configuration files the
  // program reads through ZYL_WINDIR.
  DiretorioTemporario saidas;
  // Members are initialised in declaration order, so windir already exists here; moving this line
  // above windir would use an unconstructed directory.
  std::string catalogo = windir.Arquivo(support::kArquivoCatalogo);
};

TEST_F(BasesTest, ListsTheCatalogueWithoutPasswords) {
  auto registros = testsupport::RegistrosExemplo();
  // A tab and a newline inside a field must become spaces, as the expected third line shows, or
  // the record would split the tab-separated output.
  registros[1].Descricao = "Com\ttabulação\ne quebra";
  testsupport::OpcoesCatalogo opcoes;
  opcoes.camposExtras = true;
  GravaArquivo(catalogo, testsupport::EscreveCatalogoBinario(registros, opcoes));

  const Resultado r = Executa(saidas, windir.Caminho(), "bases");
  EXPECT_EQ(r.codigo, 0) << r.erros;
  EXPECT_EQ(r.saida,
            "Descrição\tServidor\tCaminho\tArquivo\n"
            "Matriz São João – Produção\tsrv01\tC:\\ZYL\\DADOS\\\tZYL.GDB\n"
            "Com tabulação e quebra\t\t/srv/firebird/filial/\tFILIAL.FDB\n");
  EXPECT_EQ(r.erros, "");
  for (const auto& reg : registros) {
    // The password must appear neither in plain form nor in its CriptBin-encoded form.
    EXPECT_EQ(r.saida.find(reg.FBPASSWORD), std::string::npos);
    EXPECT_EQ(r.saida.find(support::CriptBin(reg.FBPASSWORD)), std::string::npos);
  }
}

TEST_F(BasesTest, ReadsTheXmlForm) {
  GravaArquivo(catalogo, testsupport::EscreveCatalogoXml(testsupport::RegistrosExemplo()));
  const Resultado r = Executa(saidas, windir.Caminho(), "bases");
  EXPECT_EQ(r.codigo, 0) << r.erros;
  // Searched rather than compared whole, so only this record's line is checked; its accented and
  // euro characters must survive reading the XML form.
  EXPECT_NE(r.saida.find("Filial Piauí €\t\t/srv/firebird/filial/\tFILIAL.FDB\n"), std::string::npos) << r.saida;
}

TEST_F(BasesTest, MissingOrCorruptCatalogueIsAnError) {
  const Resultado ausente = Executa(saidas, windir.Caminho(), "bases");
  EXPECT_EQ(ausente.codigo, 1);
  EXPECT_EQ(ausente.saida, "");
  EXPECT_EQ(ausente.erros, "Erro: Catálogo de bases não encontrado: " + catalogo + "\n");

  const std::string valido = testsupport::EscreveCatalogoBinario(testsupport::RegistrosExemplo());
  // Cutting the last 5 bytes leaves a truncated binary catalogue that must be reported as
  // corrupted, not read past its end.
  GravaArquivo(catalogo, valido.substr(0, valido.size() - 5));
  const Resultado corrompido = Executa(saidas, windir.Caminho(), "bases");
  EXPECT_EQ(corrompido.codigo, 1);
  EXPECT_EQ(corrompido.saida, "");
  EXPECT_NE(corrompido.erros.find("Erro: O catálogo de bases " + catalogo + " está corrompido"), std::string::npos)
      << corrompido.erros;
}

}  // namespace
}  // namespace zyl
