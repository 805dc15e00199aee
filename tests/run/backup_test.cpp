// The backup copy of a target database file.
#include "run/backup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>

#include "cenario_atualizacao.h"

namespace zyl::teste {
namespace {

// Each test backs up the target ZYL.GDB of base "loja", made without a reference copy, to
// Backup/ZYL.GDB in the same directory.
class BackupTest : public CenarioAtualizacao {
 protected:
  void SetUp() override {
    CenarioAtualizacao::SetUp();
    base_ = Base("loja", kScriptsAlvo, false);
    origem_ = base_.registro.CAMINHO + "ZYL.GDB";
    copia_ = base_.registro.CAMINHO + "Backup/ZYL.GDB";
  }
  // A fresh Atualizacao per call, sharing the fixture's services and screen.
  bool Backup() {
    run::Atualizacao a(s, ini_, cfg);
    return a.Backup(base_);
  }
  // Leaves an old copy with `conteudo`, modified `dias` days before the
  // source.
  void CopiaAntiga(const std::string& conteudo, int dias) {
    fs::create_directories(base_.registro.CAMINHO + "Backup");
    std::ofstream(copia_, std::ios::binary) << conteudo;
    // Sets the old copy's time `dias` whole days before the source's: 0 gives the same time, 2
    // gives 48 hours earlier.
    fs::last_write_time(copia_, fs::last_write_time(origem_) - std::chrono::hours(24 * dias));
  }
  // Any entry in Backup other than ZYL.GDB counts as a leftover temporary file; the directory must
  // exist.
  Linhas Temporarios() {
    Linhas r;
    for (const auto& e : fs::directory_iterator(base_.registro.CAMINHO + "Backup"))
      if (e.path().filename().string() != "ZYL.GDB") r.push_back(e.path().string());
    return r;
  }

  support::BaseSelecionada base_;
  std::string origem_, copia_;
};

TEST_F(BackupTest, FirstCopyCreatesTheDirectoryWithoutAQuestion) {
  EXPECT_TRUE(Backup());
  EXPECT_TRUE(tela.perguntas.empty());
  EXPECT_TRUE(tela.informacoes.empty());
  EXPECT_EQ(LeTexto(copia_), LeTexto(origem_));
  // The copy keeps the source's modification time, not the time of copying.
  EXPECT_EQ(fs::last_write_time(copia_), fs::last_write_time(origem_));
  EXPECT_TRUE(Temporarios().empty());
  // The copy is a database that opens.
  EXPECT_EQ(NaBase(copia_, "SELECT COUNT(*) FROM CLIENTE"), Linhas{"2"});
}

TEST_F(BackupTest, SameDayCopyAsksBeforeReplacingTheOldOne) {
  struct Caso {
    int dias;
    bool pergunta, resposta, substitui;
  };
  // Same day and No keeps the old copy; same day and Yes replaces it; two days earlier replaces it
  // without a question.
  for (Caso c : {Caso{0, true, false, false}, Caso{0, true, true, true}, Caso{2, false, false, true}}) {
    SCOPED_TRACE(std::to_string(c.dias) + (c.resposta ? " sim" : " não"));
    tela = TelaAtualizacao();
    CopiaAntiga("cópia antiga", c.dias);
    tela.respostas.push_back(c.resposta);
    EXPECT_EQ(Backup(), c.substitui);
    EXPECT_EQ(tela.perguntas, c.pergunta ? Linhas{"Ja foi feito backup nesta data. Confirma sobrepor o arquivo ?"}
                                         : Linhas{});
    EXPECT_EQ(LeTexto(copia_) == LeTexto(origem_), c.substitui);
    if (!c.substitui) {
      EXPECT_EQ(LeTexto(copia_), "cópia antiga");
    }
  }
}

TEST_F(BackupTest, FailedCopyIsReportedAndKeepsTheOldCopy) {
  CopiaAntiga("cópia antiga boa", 1);
  // The source must be larger than the 65536-byte limit set below, so the copy fails part-way.
  ASSERT_GT(fs::file_size(origem_), 65536u);
  // A file size limit makes the copy fail half-way, as a full disk would.
  rlimit antes{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  auto sinal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = antes;
  limite.rlim_cur = 65536;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const bool copiou = Backup();
  // Limit and signal handler are restored before any check, so a failing check cannot leave them
  // set.
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinal);

  EXPECT_FALSE(copiou);
  // The old copy survives intact and no temporary file is left.
  EXPECT_EQ(LeTexto(copia_), "cópia antiga boa");
  EXPECT_TRUE(Temporarios().empty());
  const std::string inicio = "Não foi possível fazer o backup de " + origem_ + " em " + copia_ + ": ";
  ASSERT_EQ(tela.informacoes.size(), 1u);
  // The message starts with source and destination and gives a reason after them.
  EXPECT_EQ(tela.informacoes[0].rfind(inicio, 0), 0u) << tela.informacoes[0];
  EXPECT_GT(tela.informacoes[0].size(), inicio.size());
  // The same message goes to the log.
  EXPECT_EQ(SemHora(s.MemoLog), tela.informacoes);
}

TEST_F(BackupTest, MissingSourceIsReported) {
  fs::remove(origem_);
  EXPECT_FALSE(Backup());
  const std::string msg = "Arquivo " + origem_ + " não Encontrado !!!";
  EXPECT_EQ(tela.informacoes, Linhas{msg});
  EXPECT_EQ(SemHora(s.MemoLog), Linhas{msg});
  // No Backup directory is created when the source is missing.
  EXPECT_FALSE(fs::exists(base_.registro.CAMINHO + "Backup"));
}

}  // namespace
}  // namespace zyl::teste
