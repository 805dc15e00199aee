// The checks of the run's output files and their safe writing.
#include "run/arquivos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/fixtures.h"

namespace zyl {
namespace {

namespace fs = std::filesystem;

std::string Le(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Escreve(const std::string& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary) << texto;
}

// The message of the check, or "" when it passes.
std::string Recusa(const std::string& caminho, const std::vector<std::string>& bases = {},
                   const std::vector<std::string>& outros = {}) {
  try {
    run::ConfereArquivoSaida(caminho, "log", bases, outros);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

TEST(Arquivos, ADatabaseIsToldByItsHeaderNotItsName) {
  const std::string dir = teste::DirTemp();
  teste::CriaBase(dir + "/base.fdb");
  fs::copy_file(dir + "/base.fdb", dir + "/parece-texto.txt");
  Escreve(dir + "/texto.fdb", std::string(4096, 'x'));
  Escreve(dir + "/curto", "\x01");
  EXPECT_TRUE(run::EhBaseFirebird(dir + "/base.fdb"));
  EXPECT_TRUE(run::EhBaseFirebird(dir + "/parece-texto.txt"));
  EXPECT_FALSE(run::EhBaseFirebird(dir + "/texto.fdb"));
  EXPECT_FALSE(run::EhBaseFirebird(dir + "/curto"));
  EXPECT_FALSE(run::EhBaseFirebird(dir + "/nao-existe"));
  EXPECT_FALSE(run::EhBaseFirebird(dir));
}

TEST(Arquivos, DatabasesOfTheRunAndAnyOtherDatabaseAreRefused) {
  const std::string dir = teste::DirTemp();
  const std::string alvo = dir + "/alvo.fdb";
  teste::CriaBase(alvo);
  fs::copy_file(alvo, dir + "/copia.log");
  std::string m = Recusa(alvo, {alvo});
  EXPECT_NE(m.find("é a base de dados"), std::string::npos) << m;
  // The same file through another spelling and through the local server.
  m = Recusa(dir + "/./alvo.fdb", {"localhost:" + alvo});
  EXPECT_NE(m.find("é a base de dados"), std::string::npos) << m;
  m = Recusa(dir + "/copia.log", {alvo});
  EXPECT_NE(m.find("é uma base de dados Firebird"), std::string::npos) << m;
  // A database of the run that does not exist yet is still its name.
  m = Recusa(dir + "/nova.fdb", {dir + "/nova.fdb"});
  EXPECT_NE(m.find("é a base de dados"), std::string::npos) << m;
  // The other output file of the run.
  m = Recusa(dir + "/x.txt", {alvo}, {dir + "/x.txt"});
  EXPECT_NE(m.find("é também o arquivo"), std::string::npos) << m;
  // A database of another server is not a local file.
  EXPECT_EQ(run::CaminhoLocalDaBase("servidor:/dados/alvo.fdb"), "");
  EXPECT_EQ(run::CaminhoLocalDaBase("localhost/3050:/dados/alvo.fdb"), "/dados/alvo.fdb");
  EXPECT_EQ(run::CaminhoLocalDaBase("/dados/alvo.fdb"), "/dados/alvo.fdb");
  EXPECT_EQ(Recusa(dir + "/Atualiza.txt", {alvo, "servidor:" + dir + "/Atualiza.txt"}), "");

  // GravaArquivo never replaces a database either.
  EXPECT_THROW(run::GravaArquivo(dir + "/copia.log", "texto"), std::runtime_error);
  EXPECT_TRUE(run::EhBaseFirebird(dir + "/copia.log"));
}

TEST(Arquivos, PathsThatCannotBeWrittenAreRefusedWithTheSystemsReason) {
  const std::string dir = teste::DirTemp();
  std::string m = Recusa("");
  EXPECT_NE(m.find("vazio"), std::string::npos) << m;
  m = Recusa(dir);
  EXPECT_NE(m.find("diretório"), std::string::npos) << m;
  m = Recusa(dir + "/");
  EXPECT_NE(m.find("diretório"), std::string::npos) << m;
  m = Recusa(dir + "/nao/existe/Atualiza.txt");
  EXPECT_NE(m.find(std::strerror(ENOENT)), std::string::npos) << m;
  EXPECT_NE(m.find("nao/existe/Atualiza.txt"), std::string::npos) << m;
  Escreve(dir + "/arquivo", "x");
  m = Recusa(dir + "/arquivo/Atualiza.txt");
  EXPECT_NE(m.find(std::strerror(ENOTDIR)), std::string::npos) << m;
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  m = Recusa(dir + "/fifo");
  EXPECT_NE(m.find("não é um arquivo comum"), std::string::npos) << m;
  m = Recusa("/dev/null");
  EXPECT_NE(m.find("não é um arquivo comum"), std::string::npos) << m;
  // A name that is not UTF-8 is shown safely.
  m = Recusa(dir + "/n\xE3o/log.txt");
  EXPECT_NE(m.find("n\\xE3o/log.txt"), std::string::npos) << m;

  // Fine: a new file, an existing text file; nothing is left behind.
  EXPECT_EQ(Recusa(dir + "/novo.txt"), "");
  EXPECT_EQ(Recusa(dir + "/arquivo"), "");
  EXPECT_FALSE(fs::exists(dir + "/novo.txt"));
  EXPECT_EQ(Le(dir + "/arquivo"), "x");
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".zyl", 0) == 0;
  EXPECT_EQ(n, 0u);
}

TEST(Arquivos, WritingReplacesTheFileWholeAndKeepsOtherFiles) {
  const std::string dir = teste::DirTemp();
  Escreve(dir + "/log.txt.tmp", "de outro programa");
  run::GravaArquivo(dir + "/log.txt", "um\r\n");
  run::GravaArquivo(dir + "/log.txt", "dois\r\n");
  EXPECT_EQ(Le(dir + "/log.txt"), "dois\r\n");
  EXPECT_EQ(Le(dir + "/log.txt.tmp"), "de outro programa");
  struct stat st {};
  ASSERT_EQ(stat((dir + "/log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0444, 0444u) << std::oct << st.st_mode;  // readable like any new file
}

}  // namespace
}  // namespace zyl
