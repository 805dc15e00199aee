/*
 * Tests reading and writing the INI configuration. LeConfiguracao fills a Configuracao from the
 * file or from defaults, and reports problems by adding texts to the optional warnings list
 * instead of throwing. The Grava* writers edit one key in place and throw std::runtime_error when
 * they fail. Each test gets a fresh temporary directory, and the fixture clears ZYL_SENHA_PADRAO
 * before and after, because that variable overrides the stored default password. Many tests write
 * the file with GravaArquivo and compare it exactly with LeArquivo, so the formatting rules are
 * checked byte for byte.
 */
#include "support/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/utils.h"
#include "testsupport/cds_writer.h"

namespace zyl::support {
namespace {

using testsupport::DiretorioTemporario;
using testsupport::GravaArquivo;
using testsupport::LeArquivo;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ZYL_SENHA_PADRAO"); }
  void TearDown() override { unsetenv("ZYL_SENHA_PADRAO"); }

  DiretorioTemporario dir;
  // Initialised after dir because of declaration order; only the path is built, and no file is
  // created.
  std::string ini = dir.Arquivo(kArquivoIni);
  std::vector<std::string> avisos;
};

TEST_F(ConfigTest, MissingFileGivesDefaultsSilently) {
  // With no file: defaults and no warning, and a null warnings pointer is also accepted.
  const Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_TRUE(c.copiaAutomatica);
  EXPECT_FALSE(c.servidorLinux);
  EXPECT_EQ(c.nomeArquivo, "ZYL.GDB");
  EXPECT_EQ(c.versaoAtual, "");
  EXPECT_EQ(c.senhaPadrao, "orchidbay");
  EXPECT_TRUE(avisos.empty());
  EXPECT_NO_THROW(LeConfiguracao(ini, nullptr));
}

TEST_F(ConfigTest, ReadsWindowsFileWithAnyCaseOfNames) {
  // CRLF lines, ';' comments, blank lines, names in any case, and a value with spaces around it,
  // which is trimmed.
  GravaArquivo(ini,
               "; gravado pelo sistema\r\n"
               "[atualizador]\r\n"
               "copia automatica=0\r\n"
               "\r\n"
               "[Geral]\r\n"
               "Servidor Linux=1\r\n"
               "NomeArquivo= BASE.FDB \r\n"
               "VERSAO_ATUAL=01.02.03\r\n");
  const Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_FALSE(c.copiaAutomatica);
  EXPECT_TRUE(c.servidorLinux);
  EXPECT_EQ(c.nomeArquivo, "BASE.FDB");
  EXPECT_EQ(c.versaoAtual, "01.02.03");
  EXPECT_TRUE(avisos.empty());
}

TEST_F(ConfigTest, BooleanValues) {
  // Any integer counts as a Boolean, with nonzero meaning true ("2"), and true or false are
  // accepted in any case. Spaces are trimmed, and an empty value keeps the default. Anything else
  // keeps the default and adds one warning.
  const struct {
    const char* valor;
    bool esperado;
    bool aviso;
  } casos[] = {
      {"1", true, false},    {"0", false, false},    {"true", true, false}, {"FALSE", false, false},
      {" 0 ", false, false}, {"2", true, false},     {"", false, false},  // empty: default
      {"sim", false, true},  {"1x", false, true},
  };
  for (const auto& caso : casos) {
    GravaArquivo(ini, std::string("[GERAL]\nServidor Linux=") + caso.valor + "\n");
    avisos.clear();
    EXPECT_EQ(LeConfiguracao(ini, &avisos).servidorLinux, caso.esperado) << caso.valor;
    EXPECT_EQ(avisos.size(), caso.aviso ? 1u : 0u) << caso.valor;
  }
}

TEST_F(ConfigTest, WritersChangeOnlyTheirKey) {
  // Only the text after '=' of the target key changes. The spaces before '=' and the key's own
  // case stay, and '[ geral ]' matches despite its spaces. A missing key goes right after the last
  // key of its section, before blank lines and comments. A missing section goes at the end after a
  // blank line, adding a final newline where there was none. A BOM is kept.
  const struct {
    const char* caso;
    std::string antes, depois;
  } casos[] = {
      {"chave existente, CRLF, comentários e espaços mantidos",
       "; configuração da estação\r\n[Outra]\r\nChave=Valor com espaço\r\n\r\n[ geral ]\r\n"
       "; arquivo da base\r\nNomeArquivo=BASE.FDB\r\nversao_atual = 01.00.00\r\nServidor Linux=1\r\n"
       "\r\n; comentário final\r\n",
       "; configuração da estação\r\n[Outra]\r\nChave=Valor com espaço\r\n\r\n[ geral ]\r\n"
       "; arquivo da base\r\nNomeArquivo=BASE.FDB\r\nversao_atual =02.10.05\r\nServidor Linux=1\r\n"
       "\r\n; comentário final\r\n"},
      {"chave nova numa seção existente, após a última chave",
       "[GERAL]\nNomeArquivo=X\n\n; sobre Outra\n[Outra]\nVERSAO_ATUAL=nao-e-esta\n",
       "[GERAL]\nNomeArquivo=X\nVERSAO_ATUAL=02.10.05\n\n; sobre Outra\n[Outra]\nVERSAO_ATUAL=nao-e-esta\n"},
      {"seção nova no fim, arquivo sem quebra final", "[Outra]\nA=1",
       "[Outra]\nA=1\n\n[GERAL]\nVERSAO_ATUAL=02.10.05\n"},
      {"arquivo com BOM", "\xEF\xBB\xBF[GERAL]\nVERSAO_ATUAL=1\n", "\xEF\xBB\xBF[GERAL]\nVERSAO_ATUAL=02.10.05\n"},
      {"arquivo vazio", "", "[GERAL]\nVERSAO_ATUAL=02.10.05\n"},
  };
  for (const auto& c : casos) {
    GravaArquivo(ini, c.antes);
    GravaVersaoAtual(ini, "02.10.05");
    EXPECT_EQ(LeArquivo(ini), c.depois) << c.caso;
    avisos.clear();
    // Reading back must give the new value with no warnings.
    EXPECT_EQ(LeConfiguracao(ini, &avisos).versaoAtual, "02.10.05") << c.caso;
    EXPECT_TRUE(avisos.empty()) << c.caso;
  }
}

TEST_F(ConfigTest, WritersRoundTrip) {
  // Alternating writes of two keys. The final file shows the missing VERSAO_ATUAL placed before
  // the trailing comment, and the missing [Atualizador] section added at the end with "Copia
  // Automatica" set to 0 for false.
  GravaArquivo(ini, "[GERAL]\nServidor Linux=1\nNomeArquivo=BASE.FDB\n; fim\n");
  for (bool copia : {false, true, false}) {
    GravaCopiaAutomatica(ini, copia);
    GravaVersaoAtual(ini, copia ? "01.00.00" : "02.00.00");
    const Configuracao c = LeConfiguracao(ini, &avisos);
    EXPECT_EQ(c.copiaAutomatica, copia);
    EXPECT_EQ(c.versaoAtual, copia ? "01.00.00" : "02.00.00");
    EXPECT_TRUE(c.servidorLinux);
    EXPECT_EQ(c.nomeArquivo, "BASE.FDB");
  }
  EXPECT_EQ(LeArquivo(ini),
            "[GERAL]\nServidor Linux=1\nNomeArquivo=BASE.FDB\nVERSAO_ATUAL=02.00.00\n; fim\n\n"
            "[Atualizador]\nCopia Automatica=0\n");
  EXPECT_TRUE(avisos.empty());
}

TEST_F(ConfigTest, WriterCreatesFileAndDirectory) {
  const std::string novo = dir.Arquivo("sub/dir/ZYL.INI");
  // Missing parent directories are created.
  GravaVersaoAtual(novo, "03.00.00");
  EXPECT_EQ(LeConfiguracao(novo, &avisos).versaoAtual, "03.00.00");
}

TEST_F(ConfigTest, UnreadableOrGarbledFileGivesDefaultsAndWarning) {
  // A file containing NUL and control bytes is discarded whole, so even Servidor Linux=1 on its
  // second line is not taken. A directory is treated the same way, and each gives exactly one
  // warning naming the path.
  static constexpr char kLixo[] = "[GERAL]\nServidor Linux=1\n\0\x01\x02\xFF junk";
  const std::string binario(kLixo, sizeof kLixo - 1);
  GravaArquivo(ini, binario);
  std::filesystem::create_directory(dir.Arquivo("pasta.ini"));
  for (const std::string& caminho : {ini, dir.Arquivo("pasta.ini")}) {
    avisos.clear();
    const Configuracao c = LeConfiguracao(caminho, &avisos);
    EXPECT_FALSE(c.servidorLinux);
    EXPECT_TRUE(c.copiaAutomatica);
    ASSERT_EQ(avisos.size(), 1u) << caminho;
    EXPECT_NE(avisos[0].find(caminho), std::string::npos) << avisos[0];
    EXPECT_NO_THROW(LeConfiguracao(caminho, nullptr));
  }
  // A write must not destroy a file it could not understand.
  EXPECT_THROW(GravaCopiaAutomatica(ini, false), std::runtime_error);
  // Byte for byte the same after the failed write.
  EXPECT_EQ(LeArquivo(ini), binario);
}

TEST_F(ConfigTest, FileWithoutReadPermission) {
  // Skipped as root, where a mode of 0 does not stop reading.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  GravaArquivo(ini, "[GERAL]\nServidor Linux=1\n");
  chmod(ini.c_str(), 0);
  const Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_FALSE(c.servidorLinux);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_NE(avisos[0].find(ini), std::string::npos);
}

TEST_F(ConfigTest, FailedSaveNamesTheFile) {
  GravaArquivo(dir.Arquivo("arquivo"), "x");
  // A parent that is a regular file makes the save fail, and the exception must name the target
  // path.
  const std::string impossivel = dir.Arquivo("arquivo/ZYL.INI");  // parent is a file
  try {
    GravaVersaoAtual(impossivel, "01.00.00");
    FAIL() << "esperava std::runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(impossivel), std::string::npos) << e.what();
  }
}

TEST_F(ConfigTest, DefaultPasswordFromFileAndEnvironment) {
  // The stored value is the hex of CriptBin applied to the password; the quote in the password
  // checks that it comes back intact.
  GravaArquivo(ini, "[GERAL]\nSenhaPadraoFB=" + BytesParaHex(CriptBin("outra'senha")) + "\n");
  EXPECT_EQ(LeConfiguracao(ini, &avisos).senhaPadrao, "outra'senha");
  EXPECT_TRUE(avisos.empty());

  // The environment wins over the file, and it also applies when the file does not exist.
  setenv("ZYL_SENHA_PADRAO", "do-ambiente", 1);
  EXPECT_EQ(LeConfiguracao(ini, &avisos).senhaPadrao, "do-ambiente");
  EXPECT_EQ(LeConfiguracao(dir.Arquivo("nao-existe.ini"), &avisos).senhaPadrao, "do-ambiente");
  unsetenv("ZYL_SENHA_PADRAO");

  // A value that is not hex: default password, and the value is not echoed.
  GravaArquivo(ini, "[GERAL]\nSenhaPadraoFB=segredo-claro\n");
  const Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_EQ(c.senhaPadrao, "orchidbay");
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].find("segredo"), std::string::npos) << avisos[0];
  EXPECT_NE(avisos[0].find("SenhaPadraoFB"), std::string::npos);
}

}  // namespace
}  // namespace zyl::support

namespace zyl::support {
namespace {

// As with the platform's INI readers, a key present with an empty value has
// that value: an empty text for the texts; the numbers and Booleans keep
// their defaults (an empty number is no number). Only a missing file or key
// gives the text defaults.
TEST_F(ConfigTest, AnEmptyValueIsTheValue) {
  GravaArquivo(ini,
               "[Atualizador]\r\nCopia Automatica=\r\n"
               "[GERAL]\r\nServidor Linux=\r\nNomeArquivo=\r\nVERSAO_ATUAL=\r\nEsperaBloqueio=\r\n"
               "EnderecoReservado=\r\nSenhaPadraoFB=\r\n");
  const Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_EQ(c.nomeArquivo, "");
  EXPECT_EQ(c.versaoAtual, "");
  EXPECT_EQ(c.enderecoReservado, "");
  EXPECT_EQ(c.senhaPadrao, "");
  EXPECT_TRUE(c.copiaAutomatica);
  EXPECT_FALSE(c.servidorLinux);
  // The empty EsperaBloqueio keeps its default of 60 and gives no warning.
  EXPECT_EQ(c.esperaBloqueio, 60);
  EXPECT_TRUE(avisos.empty());

  // A value of only spaces trims to empty, a number that is present is taken, and the missing
  // SenhaPadraoFB brings back the default.
  GravaArquivo(ini, "[GERAL]\r\nNomeArquivo=   \r\nEsperaBloqueio=5\r\n");
  const Configuracao d = LeConfiguracao(ini, &avisos);
  EXPECT_EQ(d.nomeArquivo, "");
  EXPECT_EQ(d.esperaBloqueio, 5);
  EXPECT_EQ(d.senhaPadrao, "orchidbay");  // key missing: the default
}

// The warning about a default password that cannot be read is left out when
// the value is not used: ZYL_SENHA_PADRAO overrides it, or the caller has a
// password of its own.
TEST_F(ConfigTest, NoPasswordWarningWhenTheValueIsNotUsed) {
  // Two bad values: a password that is not hex and 'talvez', which is no Boolean.
  GravaArquivo(ini, "[GERAL]\nSenhaPadraoFB=nao-e-hex\nServidor Linux=talvez\n");
  setenv("ZYL_SENHA_PADRAO", "do-ambiente", 1);
  Configuracao c = LeConfiguracao(ini, &avisos);
  EXPECT_EQ(c.senhaPadrao, "do-ambiente");
  ASSERT_EQ(avisos.size(), 1u);  // the other bad value is still reported
  EXPECT_NE(avisos[0].find("Servidor Linux"), std::string::npos) << avisos[0];
  unsetenv("ZYL_SENHA_PADRAO");
  avisos.clear();
  // The third argument tells whether the caller uses the default password; false drops only the
  // password warning.
  c = LeConfiguracao(ini, &avisos, /*senhaUsada=*/false);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].find("SenhaPadraoFB"), std::string::npos) << avisos[0];
  avisos.clear();
  // With neither override, both warnings appear.
  LeConfiguracao(ini, &avisos);
  EXPECT_EQ(avisos.size(), 2u);
}

// A configuration file that is not a regular file, or is far too large, is
// refused at once with a warning: no waiting on a FIFO, no endless read of a
// device, no huge read.
TEST_F(ConfigTest, FifosDevicesAndHugeFilesAreRefusedAtOnce) {
  // The same three special files as for the catalogue. Here the reader returns defaults with one
  // warning instead of throwing. The file of over 3 MiB is a valid header followed by lines of
  // about a thousand characters.
  const std::string fifo = dir.Arquivo("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir.Arquivo("zero.ini");
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string grande = dir.Arquivo("grande.ini");
  {
    std::string linha = "; " + std::string(1000, 'x') + "\n";
    std::string texto = "[GERAL]\nServidor Linux=1\n";
    while (texto.size() < 3u * 1024 * 1024) texto += linha;
    GravaArquivo(grande, texto);
  }
  for (const std::string& caminho : {fifo, zero, grande}) {
    avisos.clear();
    const auto inicio = std::chrono::steady_clock::now();
    const Configuracao c = LeConfiguracao(caminho, &avisos);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2)) << caminho;
    EXPECT_FALSE(c.servidorLinux) << caminho;
    ASSERT_EQ(avisos.size(), 1u) << caminho;
    EXPECT_NE(avisos[0].find(caminho), std::string::npos) << avisos[0];
  }
  // avisos still holds the warning of the last path in the loop, the large file.
  EXPECT_NE(avisos[0].find("grande demais"), std::string::npos) << avisos[0];
  avisos.clear();
  // Read again to check the message for the FIFO.
  LeConfiguracao(fifo, &avisos);
  EXPECT_NE(avisos[0].find("não é um arquivo comum"), std::string::npos) << avisos[0];
  // A write refuses them too, and leaves them alone.
  EXPECT_THROW(GravaVersaoAtual(fifo, "01.00.00"), std::runtime_error);
}

}  // namespace
}  // namespace zyl::support
