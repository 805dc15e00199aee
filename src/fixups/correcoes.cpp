/*
 * Drives the pre- and post-update fix-ups of a target. Each phase builds an Execucao over the
 * shared services and structure, runs its gated step list through ExecutaPassos, then a fixed tail
 * that runs at every update. An exception in a phase is logged and counted as one failure, and it
 * also skips the rest of that phase's tail. The failures counted by the Execucao are added either
 * way.
 */
#include "fixups/correcoes.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "fixups/execucao.h"
#include "fixups/passos.h"
#include "fixups/reparos.h"
#include "fixups/versao.h"

namespace zyl::fixups {

namespace {

// Each table is passed to Reparos::ExcluiTabela, one call per table, in this order.
const char* const kTabelasObsoletas[] = {
    "TAPURACAOICMSST", "TAPURACAOICMS", "TITMORDEM", "TORDEM",   "TCOMPONENTE",   "TESTRUTURA", "TARTRECEITA", "TART",
    "TRECEITUARIO",    "FVEICULOS",     "TMOVGRAFITEM", "TMOVGRAF", "TCTEDOCANT", "TCTEEMISSOR",
};

const char* const kFuncoesObsoletas[] = {"TRIM", "SUBST", "ALLTRIM", "EMPTY", "LEN", "REPL", "STRZERO"};

// One key handed to Reparos::ExcluiChaveDiferente; campos is a comma-separated field list (empty
// in one entry) and sempre is passed through as given.
struct ChaveDiferente {
  const char* tabela;
  const char* chave;
  const char* campos;
  bool sempre;
};
const ChaveDiferente kChavesDiferentes[] = {
    {"FLANRATCCUSTO", "PKFRATEIO", "", true},
    {"FSERVICOCREDITO", "PK_FSERVICOCREDITO", "IDSERVICOCRED,CODEMPRESA", false},
    {"TITMINVENTARIO", "PK_TITMINVENTARIO", "IDINVENTARIO,CODPRD,CODEMPRESA", false},
};

// Foreign keys removed so that the synchronisation re-creates them, by table.
const std::vector<std::pair<const char*, std::vector<const char*>>>& ChavesEstrangeiras() {
  // A function-local static, so the list is built once, on the first call, and every later call
  // returns the same object.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> lista = {
      {"TMOV",
       {"FK_TMOV_PRODUTOR", "FKTMOV3", "FKTMOV25", "FKTMOV1", "FKTMOV10", "FKTMOV11", "FKTMOV12", "FKTMOV13",
        "FKTMOV14", "FKTMOV15", "FKTMOV16", "FKTMOV17", "FKTMOV18", "FKTMOV19", "FKTMOV2", "FKTMOV20", "FKTMOV21",
        "FKTMOV22", "FKTMOV23", "FKTMOV4", "FKTMOV5", "FKTMOV6", "FKTMOV7", "FKTMOV8", "FKTMOV9"}},
      {"TMOVITENS",
       {"FKTMOVITENS1", "FKTMOVITENS10", "FKTMOVITENS11", "FKTMOVITENS2", "FKTMOVITENS3", "FKTMOVITENS4",
        "FKTMOVITENS5", "FKTMOVITENS6", "FKTMOVITENS7", "FKTMOVITENS8", "FKTMOVITENS9"}},
      {"FLAN",
       {"FKFLAN1", "FKFLAN10", "FKFLAN11", "FKFLAN12", "FKFLAN13", "FKFLAN2", "FKFLAN3", "FKFLAN4", "FKFLAN5",
        "FKFLAN6", "FKFLAN7", "FKFLAN8", "FKFLAN9"}},
      {"FEXTRATO",
       {"FKFEXTRATO1", "FKFEXTRATO2", "FKFEXTRATO3", "FKFEXTRATO4", "FKFEXTRATO5", "FKFEXTRATO6", "FKFEXTRATO7",
        "FKFEXTRATO8"}},
      {"FCFO",
       {"FKFCFO1", "FKFCFO10", "FKFCFO11", "FKFCFO12", "FKFCFO2", "FKFCFO3", "FKFCFO4", "FKFCFO5", "FKFCFO6",
        "FKFCFO7", "FKFCFO8", "FKFCFO9"}},
      {"TPRODUTO",
       {"FKTPRODUTO1", "FKTPRODUTO10", "FKTPRODUTO11", "FKTPRODUTO12", "FKTPRODUTO13", "FKTPRODUTO14",
        "FKTPRODUTO2", "FKTPRODUTO3", "FKTPRODUTO4", "FKTPRODUTO5", "FKTPRODUTO6", "FKTPRODUTO7", "FKTPRODUTO8",
        "FKTPRODUTO9", "FK_TPRODUTO_6"}},
      {"FOBJETOS", {"FKOBJETOS1", "FKOBJETOS2"}},
      {"TPRODSALDO", {"FKTPRODSALDO3"}},
      {"TMOVCOMPL", {"FKTMOVCOPML1"}},
      {"TPRODLOCINFO", {"FKTPRODLOCINFO_TLOC"}},
      {"ICONTRATO", {"FKICONTRATO_CODLOTE"}},
      {"IHISTORICOMANUAL", {"FKIHISTMANUAL_CODLOTE", "FK_IHISTORICOMANUAL"}},
      {"TPERFILTMV", {"FKTPERFILTMV1"}},
      {"TCOMISSAOVENDFAB", {"FK_TCOMISSAOVENDFAB_1", "FK_TCOMISSAOVENDFAB_2"}},
      {"FCONSORCIO", {"FK_FCONSORCIO_VEND"}},
      {"GCOMPROMISSO", {"FK_GCOMPROMISSO_VEN"}},
      {"TCARGAMOV", {"TKTCARGAMOV_CARGA"}},
      {"TFMOV", {"FK_TFMOV_IDTFMOV"}},
  };
  return lista;
}

constexpr const char* kLinha1 =
    "Antes de Atualizar a Base de Dados é altamente recomendável executar o programa da conversão da versão "
    "02.08.03 !";
constexpr const char* kLinha2 =
    "Feche o Programa de Atualização e execute o programa Migra_2802.exe antes de continuar !";
constexpr const char* kLinha3 = "Qualquer dúvida entrar em contado com a ZYL Zuvududo !";

constexpr const char* kTrigger =
    "CREATE OR ALTER TRIGGER SET_ITEM_ID FOR RB_ITEM ACTIVE BEFORE INSERT POSITION 0 AS BEGIN    NEW.ITEM_ID = "
    "GEN_ID(ITEM_ID_GEN, 1); END;";

}  // namespace

Correcoes::Correcoes(run::Servicos& s, schema::Estrutura& e) : s_(s), e_(e) {}

bool Correcoes::BeforeUpdate() {
  LeVersoes(s_, true);
  // The warning and prompt show only when the new version is exactly 02.08.02 and Abaixo reports
  // the previous one below it.
  if (s_.VVersaoNova == "02.08.02" && Abaixo(s_.VVersaoAnterior, "02.08.02")) {
    // The three lines are joined by carriage returns into one message.
    s_.tela().informa(std::string(kLinha1) + "\r" + kLinha2 + "\r" + kLinha3);
    // Returning false here happens before any step runs, so this call has changed nothing in the
    // target.
    if (run::Pergunta(s_.tela(), "Deseja encerrar o Programa Agora ?", 'S', "Q")) return false;
  }
  Execucao x(s_, e_);
  // A throw from ExecutaPassos also skips CaudaAntes; the phase still returns true, so a failed
  // step does not stop the update.
  try {
    ExecutaPassos(x, PassosAntes());
    CaudaAntes(x);
  } catch (const std::exception& e) {
    s_.AddLog(std::string("Erro BeforeUpdate()->") + e.what());
    ++falhas_;
  }
  // Added in every case, also after a caught exception.
  falhas_ += x.falhas;
  return true;
}

void Correcoes::CaudaAntes(Execucao& x) {
  Reparos r(x);
  r.AjustaPKUsuarios();
  r.AjustaReducaoZ();
  for (const char* t : kTabelasObsoletas) r.ExcluiTabela(t);
  for (const char* f : kFuncoesObsoletas) r.ExcluiFuncaoExterna(f);
  r.ExcluiCamposObsoletos();
  for (const auto& c : kChavesDiferentes) r.ExcluiChaveDiferente(c.tabela, c.chave, c.campos, c.sempre);
  // Each name is copied into a std::string so it compares with the literal; only
  // FK_GCOMPROMISSO_VEN gets a field list, every other key an empty one.
  for (const auto& [tabela, chaves] : ChavesEstrangeiras())
    for (const std::string chave : chaves)
      r.ExcluiChaveEstrangeira(tabela, chave, chave == "FK_GCOMPROMISSO_VEN" ? "CODVEN,CODEMPRESA" : "");
  r.ExcluiChavePrimaria("GACOESREL", "PKGACOESREL");
  r.ExcluiChavePrimaria("TPROMITEM", "PK_TPROMITEM");
}

void Correcoes::AfterUpdate() {
  Execucao x(s_, e_);
  // As in BeforeUpdate, a throw from the steps skips the whole tail, the version write included.
  try {
    ExecutaPassos(x, PassosDepois());
    CaudaDepois(x);
  } catch (const std::exception& e) {
    s_.AddLog(std::string("Erro AfterUpdate()->") + e.what());
    ++falhas_;
  }
  falhas_ += x.falhas;
  // Outside the try, so the flag is cleared whether or not a phase threw.
  s_.VAtualizando = false;
}

void Correcoes::CaudaDepois(Execucao& x) {
  // In difference mode Execucao::D only appends this to the script, as with every direct statement
  // here.
  x.D(kTrigger);
  GravaVersao(s_);
  if (s_.VGeraArquivo) {
    // Both refreshes write to the target directly: a difference run must
    // leave it as it found it.
    s_.AddLog("Parâmetros e Mensagens Genéricas não são atualizados no modo de diferença.");
  } else {
    e_.referencia().AtualizaParametros();
    e_.referencia().AtualizaMensagensGenericas();
  }
  RegistraCamposCompl(x);
  s_.CommitWork();
  // Issued after CommitWork; in difference mode it goes to the script like the trigger.
  x.D("UPDATE GPARAMETROS P SET P.PARTIPO = 'B' WHERE P.PARAMETRO = 'G_REGISTRALOG'");
}

}  // namespace zyl::fixups
