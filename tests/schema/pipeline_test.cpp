// The whole pipeline: step order, headers, log lines, the step bar, commit
// points, the reconnection of the target, script-only mode.
#include <gtest/gtest.h>

#include <map>

#include "par_de_bases.h"

namespace zyl::teste {
namespace {

using Linhas = std::vector<std::string>;

// Whether `procuradas` occur in `linhas` in this order (not necessarily
// next to each other).
bool EmOrdem(const Linhas& linhas, const Linhas& procuradas) {
  auto it = linhas.begin();
  for (const auto& p : procuradas) {
    it = std::find(it, linhas.end(), p);
    if (it == linhas.end()) return false;
    ++it;
  }
  return true;
}

// Every kind of object, the application tables included.
const Linhas kEsquemaCompleto = {"aplicacao.sql",      "esquema_dominios.sql",        "esquema_chaves.sql",
                                 "esquema_indices.sql", "esquema_chaves_externas.sql", "esquema_objetos.sql"};

const Linhas kLogPassos8a15 = {
    "Atualizando Tabelas do Gerador...",     "Atualizando Campos do Gerador...", "Atualizando Opções de Acesso...",
    "Atualizando Ações de Impressão...",     "Atualizando Ações do PDV...",      "Atualizando Parâmetros...",
    "Atualizando Mensagens Genéricas...",    "Atualizando Modelos de Documento...",
};

using PipelineTest = ParDeBases;

TEST_F(PipelineTest, IdenticalDatabasesGoThroughTheStepsWithoutAnyStatement) {
  Prepara(kEsquemaCompleto, kEsquemaCompleto);
  const std::string conexaoAntes = Valor(s.Database2, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
  NovaPassada(false);
  e.AtualizaEstrutura();

  EXPECT_EQ(s.vErrorsCount, 0);
  const auto log = Log();
  ASSERT_GE(log.size(), 10u);
  // Only the commits of steps 2 and 3 run; every view exists already.
  EXPECT_EQ(Linhas(log.begin(), log.begin() + 10),
            (Linhas{"Atualizando Domínios...", "Atualizando Tabelas...", "COMMIT WORK...",
                    "Atualizando Indices Secundários...", "COMMIT WORK...", "Atualizando Chaves Externas...",
                    "Atualizando Geradores de Sequência...", "Atualizando Funções Externas (UDF)...",
                    "Atualizando Visões (VIEWS)...", "Reconectando Base de Dados..."}));
  EXPECT_TRUE(EmOrdem(Linhas(log.begin() + 10, log.end()), kLogPassos8a15));
  EXPECT_TRUE(ComecandoCom(log, "Criando").empty());
  // The report of differences closes the log.
  EXPECT_EQ(e.relatorio(), Linhas{"Nenhuma diferença de estrutura entre a referência e a base."});
  EXPECT_EQ(log.back(), "Nenhuma diferença de estrutura entre a referência e a base.");

  const Linhas cabecalhos = {"1 - Atualizando Domínios (DOMAIN)",
                             "2 - Selecionando Tabelas (TABLES)",
                             "Atualizando Tabelas (TABLES)",
                             "3 - Verificando Índices Secundários (INDEX)",
                             "Atualizando Índices Secundários (INDEX)",
                             "4 - Verificando Chaves Externas (Foreign Keys)....",
                             "Atualizando Chaves Externas (Foreign Keys)...",
                             "5 - Selecionado Geradores de Sequência (Generators)",
                             "Atualizando Geradores de Sequência (Generators)",
                             "6 - Selecionado Funções Externas (UDF)",
                             "Atualizando Funções Externas (UDF)...",
                             "7 - Selecionado Visões....",
                             "Atualizando Visões (VIEWS)...",
                             "Reconectando Base de Dados...",
                             "8 - Atualizando Tabelas do Gerador RB",
                             "9 - Atualizando Campos do Gerador de Relatório...",
                             "10 - Atualizando Opções de Acesso...",
                             "11 - Atualizando Ações de Impressão...",
                             "12 - Atualizando Ações do PDV...",
                             "13 - Atualizando Parâmetros...",
                             "14 - Atualizando Mensagens Genéricas...",
                             "15 - Atualizando Modelos de Documento"};
  ASSERT_GE(tela.cabecalhos.size(), 14u);
  EXPECT_EQ(Linhas(tela.cabecalhos.begin(), tela.cabecalhos.begin() + 14),
            Linhas(cabecalhos.begin(), cabecalhos.begin() + 14));
  EXPECT_TRUE(EmOrdem(tela.cabecalhos, cabecalhos));

  // Step bar position when each header is shown: steps 1 to 7 advance before
  // their header, steps 8 to 15 after it; the bar is full (13) from step 13.
  std::map<std::string, int> posicao;
  int atual = -1;
  for (const auto& ev : tela.eventos) {
    if (ev.rfind("P:", 0) == 0) atual = std::stoi(ev.substr(2));
    if (ev.rfind("C:", 0) == 0 && !posicao.count(ev.substr(2))) posicao[ev.substr(2)] = atual;
  }
  const int esperadas[] = {1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 13, 13};
  const Linhas numerados = {cabecalhos[0],  cabecalhos[1],  cabecalhos[3],  cabecalhos[5],  cabecalhos[7],
                            cabecalhos[9],  cabecalhos[11], cabecalhos[14], cabecalhos[15], cabecalhos[16],
                            cabecalhos[17], cabecalhos[18], cabecalhos[19], cabecalhos[20], cabecalhos[21]};
  for (size_t i = 0; i < numerados.size(); ++i) EXPECT_EQ(posicao[numerados[i]], esperadas[i]) << numerados[i];
  EXPECT_EQ(s.ProgressUpdate.maximo, 13);
  EXPECT_EQ(s.ProgressUpdate.posicao, 13);

  // The target was reconnected after step 7.
  ASSERT_TRUE(s.Database2.aberta());
  EXPECT_NE(Valor(s.Database2, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), conexaoAntes);

  // Collected instead of run: only the two commits of the schema steps.
  NovaPassada(true);
  e.AtualizaEstrutura();
  ASSERT_GE(s.MemoSQL.size(), 2u);
  EXPECT_EQ(Linhas(s.MemoSQL.begin(), s.MemoSQL.begin() + 2), (Linhas{"COMMIT WORK;", "COMMIT WORK;"}));
  for (const auto& l : s.MemoSQL)
    for (const char* ddl : {"CREATE ", "ALTER ", "DROP ", "DECLARE "}) EXPECT_NE(l.rfind(ddl, 0), 0u) << l;
}

TEST_F(PipelineTest, ScriptOnlyModeCollectsEveryStepInOrderAndChangesNothing) {
  Prepara(kEsquemaCompleto, {"aplicacao.sql"});
  const std::string contagem =
      "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || ':' || (SELECT COUNT(*) FROM RDB$RELATION_FIELDS) || ':' "
      "|| (SELECT COUNT(*) FROM RDB$INDICES) || ':' || (SELECT COUNT(*) FROM RDB$GENERATORS) || ':' || (SELECT "
      "COUNT(*) FROM RDB$FUNCTIONS) || ':' || (SELECT COUNT(*) FROM RDB$FIELDS) FROM RDB$DATABASE";
  const auto antes = NoAlvo(contagem);
  NovaPassada(true);
  e.AtualizaEstrutura();

  EXPECT_EQ(NoAlvo(contagem), antes);
  EXPECT_EQ(s.vErrorsCount, 0);
  for (const auto& l : Log()) {
    EXPECT_NE(l.rfind("Erro", 0), 0u) << l;
    EXPECT_NE(l.rfind("*****Erro", 0), 0u) << l;
  }

  // Step of each collected statement; commits belong to the statement before.
  auto passo = [](const std::string& l) {
    if (l.rfind("CREATE DOMAIN ", 0) == 0) return 1;
    if (l.find(" FOREIGN KEY (") != std::string::npos) return 4;
    if (l.rfind("CREATE TABLE ", 0) == 0 || l.rfind("ALTER TABLE ", 0) == 0) return 2;
    if (l.rfind("DROP INDEX ", 0) == 0 || (l.rfind("CREATE ", 0) == 0 && l.find(" INDEX ") != std::string::npos))
      return 3;
    if (l.rfind("CREATE GENERATOR ", 0) == 0) return 5;
    if (l.rfind("DECLARE EXTERNAL FUNCTION ", 0) == 0) return 6;
    if (l.rfind("CREATE VIEW ", 0) == 0) return 7;
    return 8;
  };
  const auto& sql = s.MemoSQL;
  int anterior = 1;
  std::map<int, int> porPasso;
  size_t primeiroIndice = 0, ultimoIndice = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == "COMMIT WORK;") continue;
    int p = passo(sql[i]);
    EXPECT_GE(p, anterior) << sql[i];
    anterior = p;
    ++porPasso[p];
    if (p == 3) {
      if (!primeiroIndice) primeiroIndice = i;
      ultimoIndice = i;
    }
    // Every key and foreign key is committed right after it.
    bool chave = sql[i].find(" PRIMARY KEY (") != std::string::npos || sql[i].find(" UNIQUE (") != std::string::npos;
    if ((p == 2 && chave && sql[i].rfind("ALTER TABLE ", 0) == 0) || p == 4) {
      ASSERT_LT(i + 1, sql.size());
      EXPECT_EQ(sql[i + 1], "COMMIT WORK;") << sql[i];
    }
  }
  for (int p = 1; p <= 7; ++p) EXPECT_GT(porPasso[p], 0) << "passo " << p;
  // The commits that close steps 2 and 3.
  ASSERT_GT(primeiroIndice, 0u);
  EXPECT_EQ(sql[primeiroIndice - 1], "COMMIT WORK;");
  ASSERT_LT(ultimoIndice + 1, sql.size());
  EXPECT_EQ(sql[ultimoIndice + 1], "COMMIT WORK;");
  // Keys, indices and foreign keys of tables the script itself creates.
  for (const char* l : {"ALTER TABLE K ADD  CONSTRAINT PK_K PRIMARY KEY (A,B);", "CREATE    INDEX IX_AB ON T(A,B);",
                        "ALTER TABLE ITEM ADD  CONSTRAINT FK_ITEM_PROD FOREIGN KEY (CODPRD) REFERENCES PROD "
                        "(CODPRD) ON DELETE CASCADE;"})
    EXPECT_TRUE(Contem(sql, l)) << l;
}

// A target older than the reference lacks tables of the reference data: a
// difference run collects their creation and skips the steps that work on
// them, each with a line of its own; the steps whose tables are there run.
TEST_F(PipelineTest, ADifferenceRunSkipsTheReferenceDataStepsWhoseTablesTheScriptCreates) {
  Prepara({"aplicacao.sql"}, {"aplicacao.sql"});
  s.Database2.executa("DROP TABLE GMSG");
  s.Database2.executa("DROP TABLE TPDVACOES");
  s.Database2.commit();
  NovaPassada(true);
  ASSERT_NO_THROW(e.AtualizaEstrutura());
  EXPECT_EQ(ComecandoCom(Log(), "Tabela "),
            (Linhas{"Tabela TPDVACOES ainda não existe na base: passo não executado",
                    "Tabela GMSG ainda não existe na base: passo não executado"}));
  EXPECT_TRUE(EmOrdem(Log(), {"Atualizando Ações do PDV...", "Tabela TPDVACOES ainda não existe na base: passo não executado",
                              "Atualizando Parâmetros...", "Atualizando Mensagens Genéricas...",
                              "Tabela GMSG ainda não existe na base: passo não executado",
                              "Atualizando Modelos de Documento..."}));
  EXPECT_EQ(ComecandoCom(s.MemoSQL, "CREATE TABLE GMSG ").size(), 1u);
  EXPECT_EQ(ComecandoCom(s.MemoSQL, "CREATE TABLE TPDVACOES ").size(), 1u);
  // The other steps collected their statements.
  EXPECT_TRUE(Contem(s.MemoSQL, "DELETE FROM TMODELODOC;"));
}

// The target on the loopback server: one run builds the schema, the next has
// nothing left to create.
TEST_F(PipelineTest, ServerTargetGetsTheSchemaOnceAndNothingTheSecondTime) {
  ZYL_REQUER_SERVIDOR();
  const Linhas ref = {"aplicacao.sql", "esquema_chaves.sql", "esquema_chaves_externas.sql", "esquema_objetos.sql"};
  Prepara(ref, {"aplicacao.sql"}, true);
  const std::string fparam =
      "DECLARE EXTERNAL FUNCTION FPARAM  INTEGER, RETURNS INTEGER ENTRY_POINT 'fp' MODULE_NAME 'lib'";
  NovaPassada(false);
  e.AtualizaEstrutura();
  // The one statement that cannot work.
  EXPECT_EQ(s.vErrorsCount, 1);
  EsperaFalha("Erro Criando Função FPARAM", fparam);
  for (const char* l : {"Criando Tabela ITEM", "Criando Chave Primaria PK_PROD", "Criando Chave Externa FK_ITEM_PROD",
                        "Criando Gerador de Sequencia GEN_NOVO", "Criando Visão V2"})
    EXPECT_TRUE(Contem(Log(), l)) << l;
  const std::string restricoes =
      "SELECT TRIM(RC.RDB$RELATION_NAME) || ':' || TRIM(RC.RDB$CONSTRAINT_TYPE) || ':' || COUNT(*) FROM "
      "RDB$RELATION_CONSTRAINTS RC JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME WHERE "
      "R.RDB$SYSTEM_FLAG = 0 AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') GROUP BY "
      "RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_TYPE ORDER BY 1";
  EXPECT_EQ(NoAlvo(restricoes), NaReferencia(restricoes));

  NovaPassada(false);
  e.AtualizaEstrutura();
  EXPECT_EQ(s.vErrorsCount, 1);
  EXPECT_EQ(ComecandoCom(Log(), "Criando"), Linhas{"Criando Função FPARAM"});
  EXPECT_EQ(NoAlvo(restricoes), NaReferencia(restricoes));
}

}  // namespace
}  // namespace zyl::teste
