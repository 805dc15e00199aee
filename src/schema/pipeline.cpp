/*
 * Holds the pipeline's shared machinery: the per-step cache of prepared queries, the progress and
 * log helpers the steps call, and AtualizaEstrutura. AtualizaEstrutura runs steps 1 to 7, closes
 * and reopens the target, then runs steps 8 to 15 from a table. Each of those steps calls a
 * DadosReferencia operation. In a difference run, a step is skipped when a table it needs is
 * missing from the target. Finally the report of differences is built and logged.
 */
#include "schema/estrutura.h"

#include <exception>
#include <vector>

#include "schema/consultas.h"
#include "schema/relatorio.h"
#include "schema/interno.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

Estrutura::Estrutura(run::Servicos& s) : s_(s), ref_(s) {}
Estrutura::~Estrutura() = default;

// Precondition: a Sessao is open, because preparadas_ is null outside one. The first call for a
// key prepares the query on the given connection; later calls with the same key return that query
// and ignore conexao and sql. Callers keep the returned references while adding more entries,
// which works because std::map does not move its elements on insertion.
db::Consulta& Estrutura::Preparada(const std::string& chave, db::Conexao& conexao, const char* sql) {
  auto it = preparadas_->find(chave);
  if (it == preparadas_->end()) it = preparadas_->emplace(chave, db::Consulta(conexao, sql)).first;
  return it->second;
}

// Resets the item bar to 0 for each step; the item bar is shown only when the caller asks for it.
void Estrutura::IniciaPasso(const char* cabecalho, bool mostraBarraItens) {
  s_.AvancaPasso();
  s_.MostraCabecalho(cabecalho);
  s_.PosicaoItens(0);
  if (mostraBarraItens) s_.MostraBarraItens();
  s_.ProcessaMensagens();
}

// The rows are counted before the cursor opens, and the count becomes the item bar's maximum. With
// a null header only the log line is written.
db::Cursor Estrutura::AbreLista(db::Consulta& lista, const char* cabecalho, const char* log) {
  const int32_t total = s_.ContaRegistros(lista);
  db::Cursor c = lista.abre();
  if (cabecalho) s_.MostraCabecalho(cabecalho);
  s_.AddLog(log);
  s_.BarraItens(total, 0);
  s_.ProcessaMensagens();
  return c;
}

// With contador starting at 1, the first item moves the bar to 2 and leaves contador at 2.
void Estrutura::ProximoItem(int& contador) {
  s_.PosicaoItens(contador + 1);
  ++contador;
  s_.ProcessaMensagens();
}

// Writes three log lines: the caller's line, the statement that ran, and the server message
// VErro_SQL after the prefix.
void Estrutura::RegistraFalha(const std::string& linhaErro, const std::string& sql, const char* prefixoErro) {
  s_.AddLog(linhaErro);
  s_.AddLog(">>>>>SQL Executado: " + sql);
  s_.AddLog(prefixoErro + s_.VErro_SQL);
}

// ---------------------------------------------------------------------------
// The pipeline

void Estrutura::AtualizaEstrutura() {
  // The step bar is set once here; IniciaPasso and the loop below each advance it by one step.
  s_.BarraPassos(13, 0);

  // The order matters, because later objects need earlier ones: table columns can use domains, and
  // indices and foreign keys need their tables and keys.
  AtualizaDominios();
  AtualizaTabelas();
  AtualizaIndices();
  AtualizaChavesExternas();
  AtualizaGeradores();
  AtualizaFuncoes();
  AtualizaVisoes();

  s_.MostraCabecalho("Reconectando Base de Dados...");
  s_.AddLog("Reconectando Base de Dados...");
  s_.ProcessaMensagens();
  // Reconnecting here is possible because no step is running, so no session map holds a query on
  // Database2.
  s_.Database2.fecha();
  s_.Database2.abre();

  // Steps 8 to 15 with the target tables each one works on.
  struct Passo {
    const char* cabecalho;
    const char* log;
    int posicaoItens;
    void (refdata::DadosReferencia::*operacao)();
    std::vector<const char*> tabelas;
  };
  // posicaoItens is the item bar position each step starts at; tabelas are the target tables the
  // step needs.
  static const Passo kPassos[] = {
      {"8 - Atualizando Tabelas do Gerador RB", "Atualizando Tabelas do Gerador...", 0,
       &refdata::DadosReferencia::AtualizaRBTable, {"RB_TABLE"}},
      {"9 - Atualizando Campos do Gerador de Relatório...", "Atualizando Campos do Gerador...", 0,
       &refdata::DadosReferencia::AtualizaRBField, {"RB_FIELD"}},
      {"10 - Atualizando Opções de Acesso...", "Atualizando Opções de Acesso...", 0,
       &refdata::DadosReferencia::AtualizaOpcoesAcesso, {"GOPCOESACESSO", "GPERFIL", "GPERFILACESSO"}},
      {"11 - Atualizando Ações de Impressão...", "Atualizando Ações de Impressão...", 100,
       &refdata::DadosReferencia::AtualizaAcoesImpressao, {"GACOESIMP", "GACOESREL"}},
      {"12 - Atualizando Ações do PDV...", "Atualizando Ações do PDV...", 100,
       &refdata::DadosReferencia::AtualizaAcoesPDV, {"TPDVACOES", "TPDVTECLAS"}},
      {"13 - Atualizando Parâmetros...", "Atualizando Parâmetros...", 100,
       &refdata::DadosReferencia::InsereParametros, {"GPARAMETROS"}},
      {"14 - Atualizando Mensagens Genéricas...", "Atualizando Mensagens Genéricas...", 100,
       &refdata::DadosReferencia::CopiaMensagensGenericas, {"GMSG"}},
      {"15 - Atualizando Modelos de Documento", "Atualizando Modelos de Documento...", 0,
       &refdata::DadosReferencia::AtualizaModelosDocumento, {"TMODELODOC"}},
  };
  for (const auto& p : kPassos) {
    s_.MostraCabecalho(p.cabecalho);
    s_.AddLog(p.log);
    s_.AvancaPasso();
    s_.PosicaoItens(p.posicaoItens);
    // Only for steps 13 and 14 is the step bar reset from ProgressUpdate's maximum and position.
    if (p.operacao == &refdata::DadosReferencia::InsereParametros ||
        p.operacao == &refdata::DadosReferencia::CopiaMensagensGenericas)
      s_.BarraPassos(s_.ProgressUpdate.maximo, s_.ProgressUpdate.posicao);
    s_.ProcessaMensagens();
    // In a difference run the target is not changed: a table that the script
    // would create is not there yet, and the step has nothing to work on.
    if (s_.VGeraArquivo) {
      std::string falta;
      db::Consulta existe(s_.Database2, kSqlTabela);
      for (const char* tabela : p.tabelas) {
        existe.define(0, std::string(tabela));
        if (existe.vazia()) {
          falta = tabela;
          break;
        }
      }
      if (!falta.empty()) {
        s_.AddLog("Tabela " + falta + " ainda não existe na base: passo não executado");
        continue;
      }
    }
    (ref_.*p.operacao)();
  }

  // What the run leaves different, for the administrator. Only reads: a
  // failure to read is logged and ends nothing.
  relatorio_.clear();
  try {
    // A failure while reading becomes a one-line report, so the pipeline still ends normally.
    relatorio_ = RelatorioDiferencas(s_);
  } catch (const std::exception& e) {
    relatorio_ = {std::string("Relatório de diferenças não gerado: ") + e.what()};
  }
  // Every report line also goes to the log.
  for (const auto& l : relatorio_) s_.AddLog(l);
}


}  // namespace zyl::schema
