// The update run over real databases: one base, several bases in one run,
// the early ends, the reserved base and the file of a typed base.
#include "run/atualizacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "cenario_atualizacao.h"

namespace zyl::teste {
namespace {

using run::FimAtualizacao;

// Counts the lines that begin with `prefixo`; `rfind(prefixo, 0) == 0` matches only at position 0,
// so the prefix "Fim Atualização" counts "Fim Atualização - duração 00:00:01-------------" but not
// "Base: Fim Atualização". An empty prefix counts every line.
size_t Conta(const Linhas& v, const std::string& prefixo) {
  return static_cast<size_t>(
      std::count_if(v.begin(), v.end(), [&](const std::string& l) { return l.rfind(prefixo, 0) == 0; }));
}

// Adds nothing to the scenario, so each test starts in the fresh temporary directory that SetUp
// creates.
class AtualizacaoTest : public CenarioAtualizacao {};

// Fixes the log layout of one base: a header line, five fixed lines naming the base, its path, the
// reference connection ($ZYL.FDB), the target connection (ZYL.GDB) and a 56-dash separator, then
// the update, and a trailer line last.
TEST_F(AtualizacaoTest, OneBaseIsUpdatedBetweenItsHeaderAndTrailer) {
  auto b = Base("loja");
  const std::string dir = b.registro.CAMINHO;
  ASSERT_EQ(Roda({b}, Opcoes()), FimAtualizacao::Concluida) << erro_;

  const Linhas log = Log();
  // Seven is the six fixed lines plus the trailer, so log.back() cannot be one of the fixed lines.
  ASSERT_GE(log.size(), 7u);
  // The header must end with a two-digit, two-digit, four-digit date, a time with seconds and
  // exactly twelve dashes; the trailer below needs thirteen dashes.
  EXPECT_TRUE(std::regex_match(log[0], std::regex("Início da Atualização em \\d\\d/\\d\\d/\\d{4} "
                                                  "\\d\\d:\\d\\d:\\d\\d-{12}")))
      << log[0];
  EXPECT_EQ(log[1], "Base: loja");
  EXPECT_EQ(log[2], "Path: " + dir);
  EXPECT_EQ(log[3], "Conexão Origem : " + dir + "$ZYL.FDB");
  EXPECT_EQ(log[4], "Conexão Destino: " + dir + "ZYL.GDB");
  EXPECT_EQ(log[5], std::string(56, '-'));
  EXPECT_TRUE(std::regex_match(log.back(), std::regex("Fim Atualização - duração \\d\\d:\\d\\d:\\d\\d-{13}")))
      << log.back();
  // The file on disk must match the in-memory log once entries holding line breaks are split, so
  // nothing is written only to one of them.
  EXPECT_EQ(LogGravado(), LogEmLinhas());

  // The target has the reference's structure and keeps its rows.
  EXPECT_TRUE(TemColuna(dir + "ZYL.GDB", "CLIENTE", "CIDADE"));
  EXPECT_EQ(Em(dir + "ZYL.GDB", "SELECT COUNT(*) FROM PEDIDO"), Linhas{"0"});
  EXPECT_EQ(Em(dir + "ZYL.GDB", "SELECT COUNT(*) FROM CLIENTE"), Linhas{"2"});
  // The target carries the reference's version after the run.
  EXPECT_EQ(Em(dir + "ZYL.GDB", "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{"20.01.01"});
  // On failure, VErro_SQL is streamed so the failing statement shows in the test output.
  EXPECT_EQ(s.vErrorsCount, 0) << s.VErro_SQL;

  EXPECT_FALSE(fs::exists(dir + "$ZYL.FDB"));  // the reference copy is deleted
  // The first question is the confirmation, which Roda answers Yes by putting true at the front of
  // the answers.
  EXPECT_EQ(tela.perguntas.front(), "Confirma Atualizar esta Base ?");
  EXPECT_EQ(tela.finais, 1);
  EXPECT_EQ(tela.informacoes, Linhas{"Atualização Finalizada !!!"});
  // The run wrote the ini: it holds the new version, and copiaAutomatica is false as in a run made
  // with CHE_COPIA false.
  const auto ini = support::LeConfiguracao(ini_, nullptr);
  EXPECT_FALSE(ini.copiaAutomatica);
  EXPECT_EQ(ini.versaoAtual, "20.01.01");
  // The in-progress flag is cleared once the run ends.
  EXPECT_FALSE(s.VAtualizando);
}

// Each base gets the extra script atualizacao_duplicados.sql, so each update meets a failure; the
// run still completes and every base is updated.
TEST_F(AtualizacaoTest, ThreeBasesShareOneLogAndOneFailureCount) {
  const Linhas alvo = {"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_duplicados.sql"};
  std::vector<support::BaseSelecionada> bases = {Base("a", alvo), Base("b", alvo), Base("c", alvo)};
  ASSERT_EQ(Roda(bases, Opcoes()), FimAtualizacao::Concluida) << erro_;

  const Linhas log = Log();
  // Header and trailer alternate, one pair per base, each base with the
  // failure of its unique index.
  std::vector<size_t> inicios, fins;
  // Records the position of every header and trailer by prefix, so their order can be checked
  // across bases.
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("Início da Atualização em ", 0) == 0) inicios.push_back(i);
    if (log[i].rfind("Fim Atualização - duração ", 0) == 0) fins.push_back(i);
  }
  ASSERT_EQ(inicios.size(), 3u);
  ASSERT_EQ(fins.size(), 3u);
  // Each header comes before its own trailer and after the previous base's trailer, so the bases'
  // sections never interleave.
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_LT(inicios[k], fins[k]);
    if (k > 0) {
      EXPECT_LT(fins[k - 1], inicios[k]);
    }
    EXPECT_EQ(log[inicios[k] + 1], "Base: " + bases[k].registro.Descricao);
    // The section runs from the header up to, not including, the trailer; the casts give signed
    // iterator offsets.
    Linhas trecho(log.begin() + static_cast<long>(inicios[k]), log.begin() + static_cast<long>(fins[k]));
    EXPECT_GE(Conta(trecho, "*****Erro: "), 1u) << "base " << k;
  }
  // One count for the whole run: 1, 2, 3, ... never starting again.
  ASSERT_GE(s.vErrorsCount, 3);
  // The counter never resets between bases: with vErrorsCount 3 the screen showed exactly "1
  // errors", "2 errors", "3 errors" in that order.
  ASSERT_EQ(tela.errosMostrados.size(), static_cast<size_t>(s.vErrorsCount));
  for (int i = 0; i < s.vErrorsCount; ++i)
    EXPECT_EQ(tela.errosMostrados[static_cast<size_t>(i)], std::to_string(i + 1) + " errors");
  // Despite the errors, every base loses its reference copy and gains the new column.
  for (const auto& b : bases) {
    EXPECT_FALSE(fs::exists(b.registro.CAMINHO + "$ZYL.FDB"));
    EXPECT_TRUE(TemColuna(b.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
  }
  EXPECT_EQ(LogGravado(), LogEmLinhas());
}

// CHEDIF asks for the difference script without changing the target; chkExcluirDollar false keeps
// each reference copy in place.
TEST_F(AtualizacaoTest, DifferenceRunWritesAGrowingScriptPerBaseAndChangesNothing) {
  std::vector<support::BaseSelecionada> bases = {Base("a"), Base("b"), Base("c")};
  auto o = Opcoes();
  o.CHEDIF = true;
  o.chkExcluirDollar = false;
  ASSERT_EQ(Roda(bases, o), FimAtualizacao::Concluida) << erro_;

  // Holds the previous base's ZYL.DIF: each later file must be longer and start with it, e.g. if
  // base a's file has 5 lines, base b's has more than 5, with those 5 first.
  Linhas anterior;
  for (const auto& b : bases) {
    const Linhas dif = LeLinhas(b.registro.CAMINHO + "ZYL.DIF");
    ASSERT_GT(dif.size(), anterior.size());
    EXPECT_TRUE(std::equal(anterior.begin(), anterior.end(), dif.begin())) << b.registro.Descricao;
    EXPECT_TRUE(std::any_of(dif.begin(), dif.end(), [](const std::string& l) {
      return l.find(" ADD CIDADE VARCHAR(40);") != std::string::npos;
    }));
    // The target keeps its old structure and the reference copy stays.
    EXPECT_FALSE(TemColuna(b.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
    EXPECT_TRUE(fs::exists(b.registro.CAMINHO + "$ZYL.FDB"));
    anterior = dif;
  }
  // The last file is the whole script the run built, line by line.
  EXPECT_EQ(anterior, EmLinhas(s.MemoSQL));
}

// Both bases use the directory "comum"; the second is made without a reference, so both rely on
// the one copy made for the first.
TEST_F(AtualizacaoTest, TwoBasesInOneDirectoryShareTheReferenceCopyUntilTheLast) {
  auto a = Base("comum");
  auto b = Base("comum", kScriptsAlvo, false, "FILIAL.GDB");
  b.registro.Descricao = "filial";
  ASSERT_EQ(Roda({a, b}, Opcoes()), FimAtualizacao::Concluida) << erro_;
  // Both bases reached the trailer, so the shared copy was still there for the second.
  EXPECT_EQ(Conta(Log(), "Fim Atualização"), 2u);
  EXPECT_TRUE(TemColuna(b.registro.CAMINHO + "FILIAL.GDB", "CLIENTE", "CIDADE"));
  // The shared reference is gone once the last base is done.
  EXPECT_FALSE(fs::exists(a.registro.CAMINHO + "$ZYL.FDB"));
  EXPECT_TRUE(tela.informacoes == Linhas{"Atualização Finalizada !!!"});
}

// With CHERECRIAINDICES, the removal of secondary indices is logged before the primary key is
// created again.
TEST_F(AtualizacaoTest, RecreatedKeysAreDroppedBeforeThePipelineBuildsThemAgain) {
  auto b = Base("loja");
  const std::string alvo = b.registro.CAMINHO + "ZYL.GDB";
  auto o = Opcoes();
  o.CHERECRIAINDICES = true;
  ASSERT_EQ(Roda({b}, o), FimAtualizacao::Concluida) << erro_;
  const Linhas log = Log();
  const auto remocao = std::find(log.begin(), log.end(), "Apagando Indices Secundários...");
  const auto criacao = std::find(log.begin(), log.end(), "Criando Chave Primaria PK_CLIENTE");
  ASSERT_NE(remocao, log.end());
  ASSERT_NE(criacao, log.end());
  // Both iterators point into the same vector, so `<` compares log positions.
  EXPECT_LT(remocao, criacao);
  // The primary key exists afterwards under its own name.
  EXPECT_EQ(Em(alvo, "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = "
                     "'CLIENTE' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
            Linhas{"PK_CLIENTE"});
  EXPECT_EQ(s.vErrorsCount, 0) << s.VErro_SQL;
}

// Calls Executa directly instead of Roda, so no Yes is queued for the confirmation, and the run
// must end NaoConfirmada.
TEST_F(AtualizacaoTest, AnswerNoToTheConfirmationChangesNothing) {
  auto b = Base("loja");
  // A line already in the log must stay the only line: the run neither clears nor appends.
  s.MemoLog = {"linha anterior"};
  run::Atualizacao a(s, ini_, cfg);
  EXPECT_EQ(a.Executa({b}, Opcoes()), FimAtualizacao::NaoConfirmada);
  EXPECT_EQ(s.MemoLog, Linhas{"linha anterior"});
  EXPECT_FALSE(s.VAtualizando);
  // No log file and no ini are written.
  EXPECT_FALSE(fs::exists(s.eLogFilename));
  EXPECT_FALSE(fs::exists(ini_));
  // The reference copy is kept.
  EXPECT_TRUE(fs::exists(b.registro.CAMINHO + "$ZYL.FDB"));
}

// The second base has no target (empty script list); the check runs for all bases before any work,
// so even the first base is neither backed up, though CHE_COPIA is set, nor updated.
TEST_F(AtualizacaoTest, MissingTargetEndsTheRunBeforeAnythingChanges) {
  auto bom = Base("a");
  auto sem = Base("b", {});
  auto o = Opcoes();
  o.CHE_COPIA = true;
  EXPECT_EQ(Roda({bom, sem}, o), FimAtualizacao::ArquivoAusente);
  const std::string msg = "Arquivo " + sem.registro.CAMINHO + "ZYL.GDB não Encontrado !!!";
  EXPECT_EQ(tela.informacoes, Linhas{msg});
  // After the time stamps are stripped, the saved log holds only the message.
  EXPECT_EQ(SemHora(LogGravado()), Linhas{msg});
  EXPECT_FALSE(fs::exists(ini_));
  EXPECT_FALSE(fs::exists(bom.registro.CAMINHO + "Backup"));
  EXPECT_FALSE(TemColuna(bom.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
}

// A base without its reference copy: if the file dialog returns nothing the run ends
// ArquivoAusente; if it returns a delivered copy, the run completes.
TEST_F(AtualizacaoTest, MissingReferenceCopyCanBeLocatedOrEndsTheRun) {
  struct Caso {
    bool localiza;
    FimAtualizacao fim;
  };
  for (Caso c : {Caso{false, FimAtualizacao::ArquivoAusente}, Caso{true, FimAtualizacao::Concluida}}) {
    SCOPED_TRACE(c.localiza);
    // A fresh screen for each case, so questions and answers do not carry over.
    tela = TelaAtualizacao();
    const std::string nome = c.localiza ? "localiza" : "cancela";
    // The base has no reference; the delivered copy lives in a directory of its own.
    auto b = Base(nome, kScriptsAlvo, false);
    const std::string entregue = Dir("entrega-" + nome) + "$ZYL.FDB";
    CopiaDeModelo(kScriptsReferencia, entregue);
    // Queues the path the file dialog returns; without it the dialog returns nothing.
    if (c.localiza) tela.arquivos.push_back(entregue);
    EXPECT_EQ(Roda({b}, Opcoes()), c.fim) << erro_;
    EXPECT_EQ(tela.titulosArquivo, Linhas{"Localizar $ZYL.FDB"});
    // The delivered file still exists in both cases.
    EXPECT_TRUE(fs::exists(entregue));
    if (c.localiza) {
      EXPECT_TRUE(TemColuna(b.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
    } else {
      const std::string msg = "Arquivo " + b.registro.CAMINHO + "$ZYL.FDB não Encontrado !!!";
      EXPECT_EQ(tela.informacoes, Linhas{msg});
      // The last log line is the missing-file message.
      EXPECT_EQ(Log().back(), msg);
    }
  }
}

// The ini written with CRLF line ends names CLIENTE.FDB; a typed base (usaCatalogo false) gives
// only a path, and the run must use that configured file.
TEST_F(AtualizacaoTest, TypedBaseChecksConnectsToAndBacksUpTheConfiguredFile) {
  std::ofstream(ini_) << "[GERAL]\r\nNomeArquivo=CLIENTE.FDB\r\n";
  // Used only to build a directory holding CLIENTE.FDB and the reference copy.
  auto comArquivo = Base("digitada", kScriptsAlvo, true, "CLIENTE.FDB");
  support::BaseSelecionada b;
  b.usaCatalogo = false;
  b.EDCAMINHO = comArquivo.registro.CAMINHO;
  auto o = Opcoes();
  o.CHE_COPIA = true;
  ASSERT_EQ(Roda({b}, o), FimAtualizacao::Concluida) << erro_;
  EXPECT_TRUE(Contem(Log(), "Conexão Destino: " + b.EDCAMINHO + "CLIENTE.FDB"));
  // A typed base has no catalogue record, so no "Base:" line appears.
  EXPECT_FALSE(Contem(Log(), "Base: digitada"));
  // The backup keeps the configured file name under Backup/.
  EXPECT_TRUE(fs::exists(b.EDCAMINHO + "Backup/CLIENTE.FDB"));

  // Only ZYL.GDB there: the message names the configured file.
  auto soGdb = Base("so-gdb");
  // Reuses the typed base on a directory holding only ZYL.GDB.
  b.EDCAMINHO = soGdb.registro.CAMINHO;
  tela = TelaAtualizacao();
  EXPECT_EQ(Roda({b}, Opcoes()), FimAtualizacao::ArquivoAusente);
  EXPECT_EQ(tela.informacoes, Linhas{"Arquivo " + b.EDCAMINHO + "CLIENTE.FDB não Encontrado !!!"});
}

// Runs twice with fresh directories, since the suffix keeps the two passes apart under the same
// root.
TEST_F(AtualizacaoTest, ReservedBaseIsSkippedWithoutATrace) {
  // The reserved-base address is a setting; a local path stands for it here.
  for (bool reservada : {true, false}) {
    SCOPED_TRACE(reservada);
    tela = TelaAtualizacao();
    const std::string sufixo = reservada ? "1" : "2";
    auto prog = Base("Programacao" + sufixo);
    auto loja = Base("loja" + sufixo);
    // In the first pass the address matches the Programacao1 base's path; in the second it is
    // empty, so nothing is reserved.
    cfg.enderecoReservado = reservada ? "/Programacao1/" : "";
    ASSERT_EQ(Roda({prog, loja}, Opcoes()), FimAtualizacao::Concluida) << erro_;
    const Linhas log = Log();
    // A skipped base gets no header, and its name appears nowhere in the log.
    EXPECT_EQ(Conta(log, "Início da Atualização"), reservada ? 1u : 2u);
    EXPECT_EQ(std::any_of(log.begin(), log.end(),
                          [&](const std::string& l) { return l.find("Programacao") != std::string::npos; }),
              !reservada);
    EXPECT_EQ(TemColuna(prog.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"), !reservada);
    // The skipped base keeps its reference copy and its old structure.
    EXPECT_EQ(fs::exists(prog.registro.CAMINHO + "$ZYL.FDB"), reservada);
  }
}

// The first target gets the logins script so the dialog has logins to show; both bases use SYSDBA
// with the test password passed through CriptBin.
TEST_F(AtualizacaoTest, ConnectedUsersDialogContinuesOrStopsTheRun) {
  // Continue goes on; Cancel, Esc or the window closed all answer false.
  for (bool continua : {true, false}) {
    SCOPED_TRACE(continua);
    tela = TelaAtualizacao();
    const std::string sufixo = continua ? "c" : "x";
    const Linhas alvo = {"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_logins.sql"};
    auto a = Base("a" + sufixo, alvo);
    auto b = Base("b" + sufixo);
    for (auto* x : {&a, &b}) {
      x->registro.FBUSERNAME = "SYSDBA";
      x->registro.FBPASSWORD = support::CriptBin(Senha());
    }
    // Another attachment to the first target.
    db::Conexao outro(Parametros(a.registro.CAMINHO + "ZYL.GDB"));
    outro.abre();
    // The answer given to the connected-users dialog.
    tela.respostasUsuarios.push_back(continua);
    const auto fim = Roda({a, b}, Opcoes());
    outro.fecha();
    ASSERT_EQ(tela.usuarios.size(), 1u);
    // The dialog appears once, for the first base only.
    EXPECT_EQ(tela.usuarios[0].first, "Existem 1 conexões ativas neste banco.");
    EXPECT_EQ(tela.usuarios[0].second, (Logins{{"MARIA", "CAIXA-01"}, {"JOÃO", "ESCRITÓRIO"}}));
    const Linhas log = Log();
    if (continua) {
      EXPECT_EQ(fim, FimAtualizacao::Concluida) << erro_;
      EXPECT_EQ(Conta(log, "Fim Atualização"), 2u);
    } else {
      EXPECT_EQ(fim, FimAtualizacao::UsuariosConectados);
      ASSERT_GE(log.size(), 4u);
      // On stop, the log ends with these four lines, in this order.
      EXPECT_EQ(Linhas(log.end() - 4, log.end()), (Linhas{"Usuários no Sistema", "Origem Desconectou",
                                                           "Destino Desconectou", "Nao foi Possivel Atualizar..."}));
      EXPECT_EQ(LogGravado(), LogEmLinhas());
      // Both connections are closed on stop.
      EXPECT_FALSE(s.Database1.aberta());
      EXPECT_FALSE(s.Database2.aberta());
      EXPECT_EQ(Conta(log, "Início da Atualização"), 1u);  // the second base is not touched
      EXPECT_TRUE(tela.informacoes.empty());
      EXPECT_FALSE(TemColuna(a.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
    }
  }
}

// Source and target are given different versions; with them the run asks whether to end the
// program, and the queued Yes ends it.
TEST_F(AtualizacaoTest, EndingAtTheEarlyStopChangesNothingMore) {
  auto a = Base("antiga");
  auto b = Base("seguinte");
  for (const auto& x : {a, b}) {
    db::Conexao ref(Parametros(x.registro.CAMINHO + "$ZYL.FDB"));
    ref.abre();
    ref.executa("UPDATE GDIVERSOS SET VERSAO_BASE = '02.08.02'");
    db::Conexao alvo(Parametros(x.registro.CAMINHO + "ZYL.GDB"));
    alvo.abre();
    alvo.executa("UPDATE GDIVERSOS SET VERSAO_BASE = '02.07.05'");
  }
  tela.respostas.push_back(true);  // "Deseja encerrar o Programa Agora ?"
  ASSERT_EQ(Roda({a, b}, Opcoes()), FimAtualizacao::ParadaAntecipada) << erro_;
  EXPECT_EQ(tela.perguntas.back(), "Deseja encerrar o Programa Agora ?");
  const Linhas log = Log();
  EXPECT_EQ(log.back(), "Atualização encerrada pelo operador antes das correções; a base não foi atualizada");
  // Only the first base was started; the second was never reached.
  EXPECT_EQ(Conta(log, "Início da Atualização"), 1u);
  EXPECT_EQ(LogGravado(), LogEmLinhas());
  EXPECT_FALSE(TemColuna(a.registro.CAMINHO + "ZYL.GDB", "CLIENTE", "CIDADE"));
  // The target keeps its own version and structure, and the reference stays.
  EXPECT_EQ(Em(a.registro.CAMINHO + "ZYL.GDB", "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{"02.07.05"});
  // The target connection is closed.
  EXPECT_FALSE(s.Database2.aberta());
  EXPECT_TRUE(fs::exists(a.registro.CAMINHO + "$ZYL.FDB"));
}

// With the log file set to the target database, the run must refuse before touching anything.
TEST_F(AtualizacaoTest, ALogFileThatIsADatabaseIsRefusedBeforeAnythingChanges) {
  auto b = Base("loja");
  const std::string alvo = b.registro.CAMINHO + "ZYL.GDB";
  // Byte snapshot of the target, to prove it is not written.
  const std::string antes = LeTexto(alvo);
  s.eLogFilename = alvo;
  auto o = Opcoes();
  o.CHE_COPIA = true;
  EXPECT_EQ(Roda({b}, o), FimAtualizacao::Recusada);
  EXPECT_FALSE(erro_.empty());
  EXPECT_EQ(tela.informacoes, Linhas{erro_});
  // The target is unchanged and neither the ini nor the Backup directory exists, although
  // CHE_COPIA was set.
  EXPECT_EQ(LeTexto(alvo), antes);
  EXPECT_FALSE(fs::exists(ini_));
  EXPECT_FALSE(fs::exists(b.registro.CAMINHO + "Backup"));
  EXPECT_TRUE(fs::exists(b.registro.CAMINHO + "$ZYL.FDB"));
}

// A second attachment sets ZYL_ATUALIZADOR in its user-session context; the run must detect it and
// refuse.
TEST_F(AtualizacaoTest, AnotherUpdateRunOnTheTargetRefusesTheRun) {
  auto b = Base("loja");
  const std::string alvo = b.registro.CAMINHO + "ZYL.GDB";
  // An attachment carrying the mark of another update run.
  db::Conexao outra(Parametros(alvo));
  outra.abre();
  Coluna(outra, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'ZYL_ATUALIZADOR', 'outra-maquina/4242/abc') FROM "
                "RDB$DATABASE");
  outra.commit();
  const auto fim = Roda({b}, Opcoes());
  // Closed only after the run, so the mark is present while the run checks.
  outra.fecha();
  EXPECT_EQ(fim, FimAtualizacao::Recusada);
  // The message names the target and goes on with details after " (".
  EXPECT_EQ(erro_.rfind("Outra atualização está conectada à base " + alvo + " (", 0), 0u) << erro_;
  EXPECT_EQ(Log().back(), erro_);
  EXPECT_EQ(LogGravado(), LogEmLinhas());
  EXPECT_FALSE(TemColuna(alvo, "CLIENTE", "CIDADE"));
  EXPECT_FALSE(s.Database2.aberta());
}

// The second base's reference is a text file, so opening it fails after the first base has
// completed with CHEDIF on.
TEST_F(AtualizacaoTest, AnErrorEndsTheRunAndKeepsThePartialScript) {
  auto a = Base("a");
  auto b = Base("b", kScriptsAlvo, false);
  std::ofstream(b.registro.CAMINHO + "$ZYL.FDB") << "não é uma base de dados";
  auto o = Opcoes();
  o.CHEDIF = true;
  ASSERT_EQ(Roda({a, b}, o), FimAtualizacao::Erro);
  EXPECT_FALSE(erro_.empty());
  const Linhas log = Log();
  // One trailer for the first base and one error line for the second.
  EXPECT_EQ(Conta(log, "Fim Atualização"), 1u);
  EXPECT_EQ(Conta(log, "Atualização interrompida por erro: "), 1u);
  // A log line states that the difference file was written incomplete.
  EXPECT_TRUE(Contem(log, "Arquivo de diferença " + b.registro.CAMINHO +
                              "ZYL.DIF gravado incompleto: a atualização terminou antes do fim"));
  // The partial ZYL.DIF holds the whole script built so far.
  EXPECT_EQ(LeLinhas(b.registro.CAMINHO + "ZYL.DIF"), EmLinhas(s.MemoSQL));
  EXPECT_FALSE(s.MemoSQL.empty());
  EXPECT_EQ(LogGravado(), LogEmLinhas());
  // Both connections are closed after the error.
  EXPECT_FALSE(s.Database1.aberta());
  EXPECT_FALSE(s.Database2.aberta());
}

}  // namespace
}  // namespace zyl::teste
