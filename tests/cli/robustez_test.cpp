// The "sincronizar" command under faults, load and bad input: runs
// of the built program against real databases, embedded and on the loopback
// server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/programa.h"
#include "db/fb.h"
#include "support/utils.h"
#include "testsupport/fixtures.h"
#include "testsupport/sem_formato.h"

namespace zyl::teste {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Args(const std::string& ref, const std::string& alvo, const std::string& resto = "") {
  return "sincronizar --origem " + Aspas(ref) + " --destino " + Aspas(alvo) + (resto.empty() ? "" : " " + resto);
}

// A configuration directory with ZYL.INI holding `ini`.
std::string ComIni(const std::string& dir, const std::string& ini) {
  const std::string cfg = dir + "/cfg";
  fs::create_directories(cfg);
  std::ofstream(cfg + "/ZYL.INI", std::ios::binary) << ini;
  return "ZYL_WINDIR=" + Aspas(cfg);
}

std::string ValorEm(const std::string& base, const std::string& sql) {
  db::Conexao c(Parametros(base));
  c.abre();
  return Valor(c, sql);
}

// Every line of a log file ends in CR LF.
void SoCrLf(const std::string& arquivo) {
  const std::string t = LeTexto(arquivo);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') {
      ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << arquivo << ": LF sem CR na posição " << i;
    }
    if (t[i] == '\r') {
      ASSERT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << arquivo << ": CR sem LF na posição " << i;
    }
  }
}

// --- 1, 2: the run of an update ------------------------------------------

// sincronizar runs as an update run does: steps 13 and 14 are skipped, so a
// second run on the same target is as clean as the first and reaches the
// last step (before, the second run's step 13 inserted the company-1
// parameters again and the key violation ended it with exit 1).
TEST(Robustez, ASecondRunOnTheSameTargetIsCleanAndReachesTheLastStep) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  const std::string parametros = "SELECT (SELECT COUNT(*) FROM GPARAMETROS) || '/' || (SELECT COUNT(*) FROM GMSG) FROM "
                                 "RDB$DATABASE";
  const std::string antes = ValorEm(alvo, parametros);
  for (const char* log : {"um.txt", "dois.txt"}) {
    auto r = Roda(dir, Credenciais(), Args(ref, alvo, std::string("--log ") + log));
    // The second run may count the report dictionary's 'VIEW_' rows, which
    // no run deletes, as failed inserts: never an error.
    EXPECT_TRUE(r.codigo == 0 || (r.codigo == 3 && std::string(log) == "dois.txt"))
        << log << "\n" << r.saida << r.erros;
    const Linhas l = LogSemHora(dir + "/" + log);
    EXPECT_TRUE(Contem(l, "Atualizando Parâmetros...")) << log;
    EXPECT_TRUE(Contem(l, "Atualizando Modelos de Documento...")) << log;
    EXPECT_TRUE(r.erros.find("15 - Atualizando Modelos de Documento") != std::string::npos) << r.erros;
    const std::string texto = LeTexto(dir + "/" + log);
    EXPECT_EQ(texto.find("Sincronização interrompida"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("GPARAMETROS"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("GMSG"), std::string::npos) << texto;
  }
  EXPECT_EQ(ValorEm(alvo, parametros), antes);
}

// Step 10 sees the target's recorded version, read as an update run reads
// it: a target with a recorded version gets the new options but no grants
// (before, every profile got the financial options on every run).
TEST(Robustez, Step10DoesNotGrantOnATargetWithARecordedVersion) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  {
    db::Conexao c(Parametros(alvo));
    c.abre();
    c.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('10.02.03')");
  }
  auto r = Roda(dir, Credenciais(), Args(ref, alvo));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(ValorEm(alvo, "SELECT COUNT(*) FROM GPERFILACESSO"), "0");
  EXPECT_EQ(ValorEm(alvo, "SELECT COUNT(*) FROM GOPCOESACESSO WHERE CODOPCAO = 'MN_BAIXARLANC' AND "
                          "DESCRICAO <> 'Descricao antiga'"),
            "1");
}

// --- 3: log lines ---------------------------------------------------------

// A failure of a schema step, whose server message has several lines: the
// log file has CR LF at the end of every line.
TEST(Robustez, EveryLineOfTheLogFileEndsInCrLf) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "esquema_chaves.sql"});
  CriaBase(alvo, {"aplicacao.sql", "esquema_chaves_alvo.sql"});
  auto r = Roda(dir, Credenciais(), Args(ref, alvo));
  ASSERT_EQ(r.codigo, 3) << r.saida << r.erros;
  const std::string log = LeTexto(dir + "/Atualiza.txt");
  EXPECT_NE(log.find("*****Erro: "), std::string::npos);
  SoCrLf(dir + "/Atualiza.txt");
}

// --- 5: lock waits ---------------------------------------------------------

// Another program holds an uncommitted change of a system row of a
// reference-data table: the run's delete of that table waits the configured
// time (ZYL.INI), fails like any failed statement with a message that names
// the waiting, and the run goes on to its end; the terminal shows the
// waiting. The password is in no argument of the process.
TEST(Robustez, ALockHeldByAnotherProgramEndsAfterTheConfiguredWait) {
  ZYL_REQUER_SERVIDOR();
  const std::string dir = DirTemp();
  const std::string ref = BaseServidor("ref"), alvo = BaseServidor("alvo");
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  db::Conexao outro(Parametros(alvo));
  outro.abre();
  outro.executa("UPDATE TMODELODOC SET DESCRICAO = 'em edição' WHERE CODMOD = '55'");

  const std::string ambiente = ComIni(dir, "[GERAL]\r\nEsperaBloqueio=4\r\n") + " " + Credenciais();
  Processo p(dir, ambiente, Args(ref, alvo), "espera");
  ASSERT_TRUE(p.esperaErros("Aguardando o servidor há", 60s)) << p.erros();
  const std::string cmdline = LeTexto("/proc/" + std::to_string(p.pid()) + "/cmdline");
  EXPECT_NE(cmdline.find("sincronizar"), std::string::npos);
  EXPECT_EQ(cmdline.find(SenhaServidor()), std::string::npos);
  const int codigo = p.espera(120s);
  outro.executa("ROLLBACK");
  ASSERT_EQ(codigo, 3) << p.saida() << p.erros();
  const Linhas log = LogSemHora(dir + "/Atualiza.txt");
  auto it = std::find(log.begin(), log.end(), "Erro Excluindo Registros TMODELODOC ");
  ASSERT_NE(it, log.end());
  ASSERT_NE(it + 1, log.end());
  EXPECT_NE(it[1].find("aguardou 4 s por um bloqueio de outra conexão"), std::string::npos) << it[1];
  EXPECT_TRUE(Contem(log, "Atualizando Modelos de Documento..."));
  EXPECT_EQ(LeTexto(dir + "/Atualiza.txt").find(SenhaServidor()), std::string::npos);
}

// --- 6, 7: the log and the script -----------------------------------------

// A log or script path that is a database (of the run, or any other), or
// that cannot be written, is refused before anything is changed.
TEST(Robustez, BadLogAndScriptPathsAreRefusedBeforeAnythingChanges) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  fs::copy_file(alvo, dir + "/outra-base.bak");
  fs::create_directory(dir + "/pasta");
  const std::string estado = "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || '/' || (SELECT LIST(CODMOD || DESCRICAO) "
                             "FROM TMODELODOC) FROM RDB$DATABASE";
  const std::string antes = ValorEm(alvo, estado);
  struct Caso {
    std::string argumentos, mensagem;
  };
  const Caso casos[] = {
      {Args(ref, alvo, "--log " + Aspas(alvo)), "é a base de dados"},
      {Args(ref, alvo, "--log " + Aspas(dir + "/./ref.fdb")), "é a base de dados"},
      {Args(ref, alvo, "--apenas-diferenca --script " + Aspas(ref)), "é a base de dados"},
      {Args(ref, alvo, "--log " + Aspas(dir + "/outra-base.bak")), "é uma base de dados Firebird"},
      {Args(ref, alvo, "--log " + Aspas(dir + "/nao/existe/log.txt")), "No such file or directory"},
      {Args(ref, alvo, "--log " + Aspas(dir + "/pasta")), "é um diretório"},
      {Args(ref, alvo, "--log ''"), "vazio"},
      {Args(ref, alvo, "--apenas-diferenca --script x.txt --log x.txt"), "é também o arquivo"},
  };
  for (const Caso& c : casos) {
    auto r = Roda(dir, Credenciais(), c.argumentos);
    EXPECT_EQ(r.codigo, 1) << c.argumentos << "\n" << r.saida << r.erros;
    EXPECT_NE(r.erros.find(c.mensagem), std::string::npos) << c.argumentos << "\n" << r.erros;
    EXPECT_NE(r.erros.find("Nada foi alterado"), std::string::npos) << r.erros;
  }
  EXPECT_EQ(ValorEm(alvo, estado), antes);
  EXPECT_EQ(ValorEm(ref, "SELECT COUNT(*) FROM TMODELODOC"), "2");
  EXPECT_EQ(Executa("gfix -v -full -user SYSDBA " + Aspas(dir + "/outra-base.bak")), 0);
  EXPECT_FALSE(fs::exists(dir + "/Atualiza.txt"));
}

// A user who may not write the log's directory is told so before anything
// changes, with the system's reason.
TEST(Robustez, ALogDirectoryWithoutRightsIsRefusedBeforeAnythingChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "precisa de root para rodar como outro usuário";
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  fs::create_directory(dir + "/somente-leitura");
  ASSERT_EQ(Executa("chmod 0777 " + Aspas(dir) + " && chmod 0555 " + Aspas(dir + "/somente-leitura") +
                    " && chown nobody:nogroup " + Aspas(ref) + " " + Aspas(alvo)),
            0);
  const std::string antes = ValorEm(alvo, "SELECT LIST(CODMOD || DESCRICAO) FROM TMODELODOC");
  const std::string cmd = "cd " + Aspas(dir) + " && setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=" +
                          Aspas(dir) + " ISC_USER=SYSDBA ISC_PASSWORD=x " +
                          Aspas(ZYL_BINARY_DIR "/zyl-atualizador-cli") + " " +
                          Args(ref, alvo, "--log somente-leitura/log.txt") + " >saida.txt 2>&1";
  EXPECT_EQ(Executa(cmd), 1);
  const std::string saida = LeTexto(dir + "/saida.txt");
  EXPECT_NE(saida.find("Permission denied"), std::string::npos) << saida;
  EXPECT_EQ(ValorEm(alvo, "SELECT LIST(CODMOD || DESCRICAO) FROM TMODELODOC"), antes);
}

// --- 8: one update run per database ---------------------------------------

// While one run works on a server database, another run on the same
// database stops at once with exit code 4, changing nothing; the first one
// ends normally.
TEST(Robustez, ASecondRunOnADatabaseInUseByAnotherRunStopsWithCode4) {
  ZYL_REQUER_SERVIDOR();
  const std::string dir = DirTemp();
  const std::string ref = BaseServidor("ref"), alvo = BaseServidor("alvo");
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql", "esquema_chaves_externas.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql", "esquema_chaves_externas_alvo.sql"});
  // The first run is held at step 15 by another program's lock.
  db::Conexao outro(Parametros(alvo));
  outro.abre();
  outro.executa("UPDATE TMODELODOC SET DESCRICAO = 'em edição' WHERE CODMOD = '55'");
  const std::string ambiente = ComIni(dir, "[GERAL]\r\nEsperaBloqueio=60\r\n") + " " + Credenciais();
  Processo primeira(dir, ambiente, Args(ref, alvo, "--log primeira.txt"), "primeira");
  ASSERT_TRUE(primeira.esperaErros("Aguardando o servidor há", 60s)) << primeira.erros();
  const std::string fks = "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'";
  const std::string antes = ValorEm(alvo, fks);

  auto r = Roda(dir, ambiente, Args(ref, alvo, "--log segunda.txt"));
  EXPECT_EQ(r.codigo, 4) << r.saida << r.erros;
  EXPECT_NE(r.erros.find("Outra atualização está conectada à base"), std::string::npos) << r.erros;
  EXPECT_NE(r.erros.find("processo " + std::to_string(primeira.pid())), std::string::npos) << r.erros;
  EXPECT_FALSE(fs::exists(dir + "/segunda.txt"));
  EXPECT_EQ(ValorEm(alvo, fks), antes);

  outro.executa("ROLLBACK");
  EXPECT_EQ(primeira.espera(120s), 0) << primeira.saida() << primeira.erros();
  // Foreign keys created once, by the first run only: as many as a run on
  // its own makes.
  const std::string so = BaseServidor("so");
  CriaBase(so, {"aplicacao.sql", "refdata_alvo.sql", "esquema_chaves_externas_alvo.sql"});
  r = Roda(dir, Credenciais(), Args(ref, so, "--log so.txt"));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(ValorEm(alvo, fks), ValorEm(so, fks));
  // Once it has ended, a run may start again (the report dictionary's
  // 'VIEW_' rows, which no run deletes, may count as failed inserts).
  r = Roda(dir, ambiente, Args(ref, alvo, "--log terceira.txt"));
  EXPECT_TRUE(r.codigo == 0 || r.codigo == 3) << r.saida << r.erros;
  EXPECT_EQ(r.erros.find("Outra atualização"), std::string::npos) << r.erros;
}

// --- 9: accented paths ------------------------------------------------------

// Database paths with accented characters open as isql-fb opens them, also
// when the environment names no locale.
TEST(Robustez, DatabasePathsWithAccentedCharacters) {
  const std::string dir = DirTemp() + "/Atualização São João";
  fs::create_directories(dir);
  const std::string ref = dir + "/referência.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  int n = 0;
  for (const char* ambiente : {"LANG=C.UTF-8", "-u LANG -u LC_ALL -u LC_CTYPE"}) {
    const std::string alvo = dir + "/destino ç " + std::to_string(++n) + ".fdb";
    CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
    auto r = Roda(dir, std::string(ambiente) + " " + Credenciais(), Args(ref, alvo, "--log log-ação.txt"));
    EXPECT_EQ(r.codigo, 0) << ambiente << "\n" << r.saida << r.erros;
    EXPECT_TRUE(fs::exists(dir + "/log-ação.txt"));
    EXPECT_NE(LeTexto(dir + "/log-ação.txt").find("Atualizando Modelos de Documento..."), std::string::npos);
  }
}

TEST(Robustez, ServerDatabasePathsWithAccentedCharacters) {
  ZYL_REQUER_SERVIDOR();
  const std::string dir = DirTemp();
  const std::string ref = BaseServidor("referência"), alvo = BaseServidor("destino-ação");
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  auto r = Roda(dir, "-u LANG -u LC_ALL -u LC_CTYPE " + Credenciais(), Args(ref, alvo));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
}

// --- 10: character sets -------------------------------------------------------

// Reference and target with different default character sets: every text
// arrives as the same characters, stored in the target's character set.
TEST(Robustez, DatabasesWithDifferentCharacterSetsGetTheSameCharacters) {
  const std::string dir = DirTemp();
  const std::string script = std::string(ZYL_SOURCE_DIR) + "/scripts/fixture-db.sh";
  struct Par {
    const char *origem, *destino;
  };
  for (Par p : {Par{"UTF8", "WIN1252"}, Par{"WIN1252", "UTF8"}}) {
    const std::string ref = dir + "/ref-" + p.origem + ".fdb", alvo = dir + "/alvo-" + p.destino + ".fdb";
    struct Base {
      std::string caminho;
      const char *charset, *dados;
    };
    for (const Base& b : {Base{ref, p.origem, "refdata_referencia.sql"}, Base{alvo, p.destino, "refdata_alvo.sql"}}) {
      ASSERT_EQ(Executa("ZYL_FIXTURE_CHARSET=" + std::string(b.charset) + " bash " + Aspas(script) + " " +
                        Aspas(b.caminho) + " " + Aspas(Fixture("aplicacao.sql")) + " " + Aspas(Fixture(b.dados))),
                0);
    }
    // Texts written through a UTF8 connection, so each database stores them
    // in its own character set.
    auto utf8 = [](const std::string& base) {
      auto pr = Parametros(base);
      pr.charset = "UTF8";
      return pr;
    };
    {
      db::Conexao c(utf8(ref));
      c.abre();
      c.executa("INSERT INTO TMODELODOC VALUES ('99', 'Nota fiscal eletrônica – série “única” €')");
      c.executa("INSERT INTO RB_TABLE VALUES ('GAÇÃO', 'Ação do usuário: São João', NULL)");
      c.executa("INSERT INTO GOPCOESACESSO VALUES ('F', 'MN_AÇÃO', '', 'Opção com acentuação', 1, NULL)");
    }
    auto r = Roda(dir, Credenciais(), Args(ref, alvo, std::string("--log ") + p.origem + ".txt"));
    ASSERT_EQ(r.codigo, 0) << p.origem << "\n" << r.saida << r.erros;
    const Linhas log = LogSemHora(dir + "/" + p.origem + ".txt");
    EXPECT_TRUE(Contem(log, std::string("Conjuntos de caracteres diferentes (referência ") + p.origem + ", destino " +
                                p.destino + "): os textos são convertidos pelo servidor."));
    db::Conexao c(utf8(alvo));
    c.abre();
    EXPECT_EQ(Valor(c, "SELECT DESCRICAO FROM TMODELODOC WHERE CODMOD = '99'"),
              "Nota fiscal eletrônica – série “única” €")
        << p.origem;
    // The report dictionary's one-character flags and the other system rows
    // arrive too (no failed statement).
    EXPECT_EQ(Valor(c, "SELECT LIST(SELECTABLE || SEARCHABLE || SORTABLE || AUTOSEARCH || MANDATORY) FROM RB_FIELD "
                       "WHERE TABLE_NAME = 'GCLIENTE' AND FIELD_NAME = 'CODIGO'"),
              ValorEm(ref, "SELECT LIST(SELECTABLE || SEARCHABLE || SORTABLE || AUTOSEARCH || MANDATORY) FROM RB_FIELD "
                           "WHERE TABLE_NAME = 'GCLIENTE' AND FIELD_NAME = 'CODIGO'"));
    EXPECT_EQ(Valor(c, "SELECT TABLE_ALIAS FROM RB_TABLE WHERE TABLE_NAME = 'GAÇÃO'"), "Ação do usuário: São João");
    EXPECT_EQ(Valor(c, "SELECT DESCRICAO FROM GOPCOESACESSO WHERE CODOPCAO = 'MN_AÇÃO'"), "Opção com acentuação");
  }
  // In the Windows-1252 database the bytes are Windows-1252.
  EXPECT_EQ(ValorEm(dir + "/alvo-WIN1252.fdb", "SELECT DESCRICAO FROM TMODELODOC WHERE CODMOD = '99'"),
            "Nota fiscal eletr\xF4nica \x96 s\xE9rie \x93\xFAnica\x94 \x80");
}

// --- 11: tables without a format ----------------------------------------------

TEST(Robustez, AnEmptyTableLeftWithoutAFormatIsCreatedAgain) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "h1_incompletas.sql"});
  CriaBase(alvo, {"aplicacao.sql", "h1_incompletas.sql"});
  ASSERT_EQ(TiraFormato(alvo, "ZZ_VAZIA"), 1);
  auto r = Roda(dir, Credenciais(), Args(ref, alvo));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  const Linhas log = LogSemHora(dir + "/Atualiza.txt");
  EXPECT_TRUE(Contem(log, "Tabela incompleta (sem formato; sua criação foi interrompida): ZZ_VAZIA"));
  EXPECT_TRUE(Contem(log, "Criando Tabela ZZ_VAZIA"));
  db::Conexao c(Parametros(alvo));
  c.abre();
  c.executa("INSERT INTO ZZ_VAZIA (ID, NOME) VALUES (1, 'agora funciona')");
  EXPECT_EQ(Valor(c, "SELECT NOME FROM ZZ_VAZIA"), "agora funciona");
}

// --- 12: configuration files ---------------------------------------------------

TEST(Robustez, ConfigurationFilesThatAreNotRegularFilesDoNotHangTheProgram) {
  const std::string dir = DirTemp();
  const std::string cfg = dir + "/cfg";
  fs::create_directories(cfg);
  ASSERT_EQ(mkfifo((cfg + "/ZYL.INI").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", cfg + "/ZYLBASE.CDS");
  const std::string ambiente = "ZYL_WINDIR=" + Aspas(cfg) + " " + Credenciais();
  const auto inicio = std::chrono::steady_clock::now();
  auto r = Roda(dir, "timeout 30 env " + ambiente, "bases");
  EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
  EXPECT_NE(r.erros.find("não é um arquivo comum"), std::string::npos) << r.erros;
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql"});
  CriaBase(alvo, {"aplicacao.sql"});
  r = Roda(dir, "timeout 60 env " + ambiente, Args(ref, alvo));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_NE(r.erros.find("Aviso: Não foi possível ler o arquivo de configuração"), std::string::npos) << r.erros;
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);
}

// --- 13: signals, command words, warnings, names ---------------------------------

// A signal after the last commit: the target is complete and the program
// says so (exit 0); a signal during the run stops it at the next point where
// it can stop, undoing what was not yet committed (exit 1).
TEST(Robustez, ASignalAfterTheLastCommitReportsTheCompletedRun) {
  ZYL_REQUER_SERVIDOR();
  const std::string dir = DirTemp();
  const std::string ref = BaseServidor("ref"), alvo = BaseServidor("alvo");
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  Processo p(dir, "ZYL_TESTE_PAUSA_APOS_GRAVAR=3000 " + Credenciais(), Args(ref, alvo), "sinal");
  // The last commit is made when the models of step 15 are in the target.
  bool gravado = false;
  for (int i = 0; i < 3000 && !gravado && !p.terminou(); ++i) {
    gravado = ValorEm(alvo, "SELECT COUNT(*) FROM TMODELODOC WHERE CODMOD = '65'") == "1";
    if (!gravado) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(gravado) << p.erros();
  p.sinal(SIGINT);
  EXPECT_EQ(p.espera(60s), 0) << p.saida() << p.erros();
  EXPECT_NE(p.saida().find("Sincronização concluída sem falhas."), std::string::npos) << p.saida();
  EXPECT_NE(p.saida().find("Sinal SIGINT recebido depois da última gravação"), std::string::npos) << p.saida();
}

TEST(Robustez, ASignalDuringTheRunStopsItAndSaysSo) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaReferencia(ref);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CriaBase(alvo, {"aplicacao.sql"});
  Processo p(dir, Credenciais(), Args(ref, alvo), "sinal");
  ASSERT_TRUE(p.esperaErros("2 - Selecionando Tabelas", 60s)) << p.erros();
  p.sinal(SIGTERM);
  EXPECT_EQ(p.espera(120s), 1) << p.saida() << p.erros();
  EXPECT_NE(p.erros().find("Sincronização interrompida pelo sinal SIGTERM"), std::string::npos) << p.erros();
  const Linhas log = LogSemHora(dir + "/Atualiza.txt");
  EXPECT_FALSE(log.empty());
  EXPECT_NE(log.back().find("interrompida pelo sinal SIGTERM"), std::string::npos) << log.back();
  EXPECT_EQ(Executa("gfix -v -full -user SYSDBA " + Aspas(alvo)), 0);
  // The next run completes the work.
  auto r = Roda(dir, Credenciais(), Args(ref, alvo, "--log segunda.txt"));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
}

TEST(Robustez, AnUnknownCommandWordIsNamed) {
  const std::string dir = DirTemp();
  auto r = Roda(dir, "", "sincronisar --origem a --destino b");
  EXPECT_EQ(r.codigo, 2);
  EXPECT_NE(r.erros.find("comando desconhecido: sincronisar"), std::string::npos) << r.erros;
  EXPECT_EQ(r.erros.find("A subcommand is required"), std::string::npos) << r.erros;
}

TEST(Robustez, NoPasswordWarningWhenTheEnvironmentGivesThePassword) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql"});
  CriaBase(alvo, {"aplicacao.sql"});
  const std::string cfg = ComIni(dir, "[GERAL]\r\nSenhaPadraoFB=isto-nao-e-hex\r\n");
  auto r = Roda(dir, cfg + " ZYL_SENHA_PADRAO=" + Aspas(SenhaServidor()), Args(ref, alvo));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(r.erros.find("SenhaPadraoFB"), std::string::npos) << r.erros;
  r = Roda(dir, cfg + " " + Credenciais(), Args(ref, alvo));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(r.erros.find("SenhaPadraoFB"), std::string::npos) << r.erros;
  r = Roda(dir, cfg, Args(ref, alvo));  // the file's value would be used: warned
  EXPECT_NE(r.erros.find("SenhaPadraoFB"), std::string::npos) << r.erros;
}

TEST(Robustez, FileNamesThatAreNotUtf8AreEchoedSafely) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "esquema_chaves.sql"});
  CriaBase(alvo, {"aplicacao.sql", "esquema_chaves_alvo.sql"});
  // Names in Latin-1 bytes, one with a terminal escape sequence.
  auto r = Roda(dir, Credenciais(), Args(ref, alvo, "--log " + Aspas("log\xE9.txt")));
  EXPECT_EQ(r.codigo, 3) << r.saida << r.erros;
  EXPECT_NE(r.saida.find("veja o log log\\xE9.txt"), std::string::npos) << r.saida;
  EXPECT_TRUE(fs::exists(dir + "/log\xE9.txt"));
  r = Roda(dir, Credenciais(), Args(ref, alvo, "--apenas-diferenca --script " + Aspas("dif\xE9\x1B[2J.sql") + " --log dif.txt"));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_NE(r.saida.find("Script gravado em dif\\xE9\\x1B[2J.sql"), std::string::npos) << r.saida;
  EXPECT_TRUE(support::Utf8Valido(r.saida)) << r.saida;
  EXPECT_EQ(r.saida.find('\x1B'), std::string::npos);
  r = Roda(dir, Credenciais(), Args(ref, alvo, "--log " + Aspas("nao/existe\xE9/l.txt")));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(support::Utf8Valido(r.erros)) << r.erros;
  EXPECT_NE(r.erros.find("existe\\xE9/l.txt"), std::string::npos) << r.erros;
}

// --- What held -------------------------------------------------------------------

// Texts with quotes, semicolons, comment marks, line breaks and accented
// (Windows-1252) characters arrive byte for byte.
TEST(Robustez, TextsArriveByteForByte) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql"});
  CriaBase(alvo, {"aplicacao.sql"});
  const std::vector<std::string> textos = {
      "D'\xC1gua; -- n\xE3o \xE9 coment\xE1rio",
      "/* nem isto */ ; DROP TABLE TMODELODOC;",
      "linha 1\r\nlinha 2\nlinha 3\rfim",
      "''aspas'' \"duplas\" ;; --",
      "A\xE7\xE3o \x80 \x93travess\xE3o\x94 \xBA\xAA",
      "tab\tentre; 'x' || 'y'",
      "\xC7\xC3O ' ; /* -- */ \n",
  };
  {
    db::Conexao c(Parametros(ref));
    c.abre();
    db::Consulta m(c, "INSERT INTO TMODELODOC VALUES (?, ?)");
    db::Consulta t(c, "INSERT INTO RB_TABLE VALUES (?, ?, NULL)");
    db::Consulta o(c, "INSERT INTO GOPCOESACESSO VALUES ('F', ?, '', ?, 1, NULL)");
    db::Consulta a(c, "INSERT INTO GACOESIMP VALUES (1, ?, ?, 'F', 'F')");
    for (size_t i = 0; i < textos.size(); ++i) {
      const std::string cod = std::to_string(i);
      m.define(0, cod);
      m.define(1, textos[i]);
      m.executa();
      t.define(0, "T" + cod + textos[i].substr(0, 20));
      t.define(1, textos[i]);
      t.executa();
      o.define(0, "MN_" + cod);
      o.define(1, textos[i]);
      o.executa();
      a.define(0, "A" + cod);
      a.define(1, textos[i]);
      a.executa();
    }
  }
  auto r = Roda(dir, Credenciais(), Args(ref, alvo));
  ASSERT_EQ(r.codigo, 0) << r.saida << r.erros;
  for (const char* sql : {"SELECT CODMOD || '|' || DESCRICAO FROM TMODELODOC ORDER BY 1",
                          "SELECT TABLE_NAME || '|' || TABLE_ALIAS FROM RB_TABLE ORDER BY 1",
                          "SELECT CODOPCAO || '|' || DESCRICAO FROM GOPCOESACESSO ORDER BY 1",
                          "SELECT CODACAO || '|' || DESCRICAO FROM GACOESIMP ORDER BY 1"}) {
    db::Conexao cr(Parametros(ref)), ca(Parametros(alvo));
    cr.abre();
    ca.abre();
    const auto esperado = Coluna(cr, sql);
    EXPECT_EQ(esperado.size(), textos.size()) << sql;
    EXPECT_EQ(Coluna(ca, sql), esperado) << sql;
  }
}

// The password is in no log, script or output (the embedded engine does not
// check it, so any text will do).
TEST(Robustez, ThePasswordIsInNoLogScriptOrOutput) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql", "refdata_referencia.sql", "esquema_chaves.sql"});
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql", "esquema_chaves_alvo.sql"});
  const std::string senha = "Zq7-segredo-unico";
  const std::string ambiente = "ISC_USER=SYSDBA ISC_PASSWORD=" + senha;
  auto dif = Roda(dir, ambiente, Args(ref, alvo, "--apenas-diferenca --script dif.sql --log dif.txt"));
  EXPECT_EQ(dif.codigo, 0) << dif.saida << dif.erros;
  auto real = Roda(dir, ambiente, Args(ref, alvo, "--log real.txt"));
  EXPECT_EQ(real.codigo, 3) << real.saida << real.erros;
  for (const std::string& t : {dif.saida, dif.erros, real.saida, real.erros, LeTexto(dir + "/dif.sql"),
                               LeTexto(dir + "/dif.txt"), LeTexto(dir + "/real.txt")}) {
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(t.find(senha), std::string::npos);
    EXPECT_EQ(t.find(support::BytesParaHex(support::CriptBin(senha))), std::string::npos);
  }
}

// Bad databases, files, passwords and servers end with exit 1 and a clear
// message that does not show the password.
TEST(Robustez, BadDatabasesPasswordsAndServersEndWithACleanError) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaBase(ref, {"aplicacao.sql"});
  CriaBase(alvo, {"aplicacao.sql"});
  std::ofstream(dir + "/texto.fdb") << "isto não é uma base\n";
  const std::string senha = "senha-que-nao-aparece";
  struct Caso {
    std::string ambiente, argumentos, mensagem;
  };
  std::vector<Caso> casos = {
      {Credenciais(), Args(dir + "/nao-existe.fdb", alvo), "nao-existe.fdb"},
      {Credenciais(), Args(ref, dir + "/sem/pasta/alvo.fdb"), "sem/pasta/alvo.fdb"},
      {Credenciais(), Args(ref, dir + "/texto.fdb"), "texto.fdb"},
      {Credenciais(), Args(ref, dir), "Erro: "},
      {"ISC_USER=SYSDBA ISC_PASSWORD=" + senha, Args(ref, "localhost/3059:" + alvo), "Erro: "},
  };
  if (ServidorDisponivel()) {
    casos.push_back({"ISC_USER=SYSDBA ISC_PASSWORD=" + senha, Args(ref, BaseServidor("alvo")), "Erro: "});
    casos.push_back({"ISC_USER=NINGUEM ISC_PASSWORD=" + senha, Args(ref, "localhost:" + alvo), "Erro: "});
  }
  for (const Caso& c : casos) {
    auto r = Roda(dir, c.ambiente, c.argumentos + " --log erro.txt");
    EXPECT_EQ(r.codigo, 1) << c.argumentos << "\n" << r.saida << r.erros;
    EXPECT_NE(r.erros.find(c.mensagem), std::string::npos) << c.argumentos << "\n" << r.erros;
    EXPECT_NE(r.erros.find("Erro: "), std::string::npos) << r.erros;
    EXPECT_TRUE(support::Utf8Valido(r.erros)) << r.erros;
    const std::string log = LeTexto(dir + "/erro.txt");
    for (const std::string& t : {r.saida, r.erros, log}) EXPECT_EQ(t.find(senha), std::string::npos) << c.argumentos;
  }
  EXPECT_EQ(LeTexto(dir + "/texto.fdb"), "isto não é uma base\n");
}

// The program killed (kill -9) in the middle of a run: no customer row is
// lost, the engine's validation finds nothing, the log holds the run up to
// its last step, and the next run completes the work.
TEST(Robustez, KilledInTheMiddleOfARunNothingOfTheCustomerIsLost) {
  const std::string dir = DirTemp();
  const std::string ref = dir + "/ref.fdb", alvo = dir + "/alvo.fdb";
  CriaReferencia(ref);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CriaBase(alvo, {"aplicacao.sql", "refdata_alvo.sql"});
  const std::string clientes =
      "SELECT (SELECT LIST(TABLE_NAME || TABLE_ALIAS) FROM RB_TABLE WHERE OWNER = 'U') || '/' || "
      "(SELECT LIST(CODOPCAO) FROM GOPCOESACESSO WHERE PROPRIETARIO = 'U') || '/' || "
      "(SELECT LIST(CODMSG || PROBLEMA) FROM GMSG WHERE PROPRIETARIO = 'U') || '/' || "
      "(SELECT COUNT(*) || SUM(ID) FROM CLIENTES) FROM RDB$DATABASE";
  {
    db::Conexao c(Parametros(alvo));
    c.abre();
    c.executa("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
              "INSERT INTO CLIENTES VALUES (:I, 'Cliente ' || :I); I = I + 1; END END");
  }
  const std::string antes = ValorEm(alvo, clientes);
  Processo p(dir, Credenciais(), Args(ref, alvo), "morto");
  ASSERT_TRUE(p.esperaErros("4 - Verificando Chaves Externas", 120s)) << p.erros();
  p.sinal(SIGKILL);
  EXPECT_EQ(p.espera(60s), 128 + SIGKILL);

  EXPECT_EQ(ValorEm(alvo, clientes), antes);
  const std::string gfix = dir + "/gfix.txt";
  EXPECT_EQ(Executa("gfix -v -full -user SYSDBA " + Aspas(alvo) + " >" + Aspas(gfix) + " 2>&1"), 0);
  // Pages the killed engine had allocated and not yet used come back as
  // "page warnings", which the next sweep reclaims; anything else is damage.
  for (const std::string& linha : LeLinhas(gfix)) {
    if (linha.empty() || linha == "Summary of validation errors") continue;
    EXPECT_NE(linha.find("Number of database page warnings"), std::string::npos) << LeTexto(gfix);
  }
  const Linhas log = LogSemHora(dir + "/Atualiza.txt");
  EXPECT_TRUE(Contem(log, "Atualizando Tabelas...")) << LeTexto(dir + "/Atualiza.txt");
  EXPECT_TRUE(Contem(log, "Atualizando Indices Secundários...")) << LeTexto(dir + "/Atualiza.txt");

  auto r = Roda(dir, Credenciais(), Args(ref, alvo, "--log depois.txt"));
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
  EXPECT_EQ(ValorEm(alvo, clientes), antes);
  EXPECT_EQ(ValorEm(alvo, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EMPLOYEE'"), "1");
}

}  // namespace
}  // namespace zyl::teste
