#pragma once
// The update run: for every chosen base, the checks, the backup, the log
// header, the connections, the connected-users check, the pre-update
// fix-ups, the optional removal of keys and indices, the synchronisation
// pipeline, the post-update fix-ups, the trailer, the log and the difference
// file; then the deletion of the reference copies. Also the backup copy and
// the preparation of the reference database. Every question, message, dialog
// and progress report goes through the front end (`Servicos::tela()`), so the
// wizard and the command line drive the same run.
#include <functional>
#include <string>
#include <vector>

#include "run/servicos.h"
#include "support/config.h"
#include "support/selecao.h"

namespace zyl::run {

// The options of the update page.
struct OpcoesAtualizacao {
  bool CHE_COPIA = true;          // "Efetuar Backup automático"
  bool CHERECRIAINDICES = false;  // "Recriar Índices Secundários"
  bool CHEDIF = false;            // "Apenas verificar Diferença"
  bool CHEVERCONN = true;         // "Verificar conexões Ativas Firebird"
  bool chkExcluirDollar = true;   // "Excluir $ZYL.FDB após atualizar"
};

// How a run ended.
enum class FimAtualizacao {
  NaoConfirmada,       // the confirmation was answered No: nothing was changed
  Concluida,           // every base was processed (failed statements: vErrorsCount)
  ArquivoAusente,      // the target file or the reference copy was not found
  UsuariosConectados,  // the operator stopped at the connected-users dialog
  ParadaAntecipada,    // the operator chose to end the program at the early stop
  Erro,                // an error ended the run (see `erro()`)
  Recusada,            // a check refused the run before anything was changed
                       // (an output file that cannot be written or is a
                       // database, another update run attached to the
                       // target; see `erro()`)
};

class Atualizacao {
 public:
  // `arquivoIni`: path of ZYL.INI; `cfg`: its values as read at start-up.
  Atualizacao(Servicos& s, std::string arquivoIni, support::Configuracao cfg);

  // The update run over `bases` (catalogue rows in catalogue order, or the
  // one typed base). The log file is `Servicos::eLogFilename`.
  FimAtualizacao Executa(const std::vector<support::BaseSelecionada>& bases, const OpcoesAtualizacao& o);

  // The backup copy of one base; true when a copy was made.
  bool Backup(const support::BaseSelecionada& base);

  // The preparation of the reference database $ZYL.FDB in the base's
  // directory, from ZYLTMP.FDB and ZYL.PRG.
  FimAtualizacao CriaReferencia(const support::BaseSelecionada& base);

  // Message of the error that ended the last run (empty otherwise).
  const std::string& erro() const { return erro_; }
  // Failures of the fix-ups' direct statements in the last run (reported in
  // the log by the fix-ups; the runner's failures are in vErrorsCount).
  int falhasCorrecoes() const { return falhasCorrecoes_; }

  // File name of the target database for bases that do not name one (a
  // typed base, a catalogue record with an empty BASEDADOS). By default the
  // run reads it from ZYL.INI ("NomeArquivo", else "ZYL.GDB"); once fixed
  // here, the file's value is no longer read.
  void DefineNomeArquivo(const std::string& nome) { nomeArquivoFixo_ = nome; }
  // Directory + file name of the database the run connects to for `base`:
  // the file checks and the backup use this same file.
  std::string ArquivoAlvo(const support::BaseSelecionada& base) const;
  // Told the wall time of each stage of a run, per base: "backup",
  // "verificações" (attachment count, connections, connected users),
  // "BeforeUpdate", "remoção", "sincronização", "AfterUpdate". For
  // measurements; none by default.
  using Medidor = std::function<void(const support::BaseSelecionada& base, const std::string& etapa, double segundos)>;
  void DefineMedidor(Medidor m) { medidor_ = std::move(m); }

  // Whether the run skips `base` (a reserved base: catalogue description
  // holding "PROGRA" on the server of the reserved-base address setting).
  bool Reservada(const support::BaseSelecionada& base) const;

 private:
  std::string NomeArquivo(const support::BaseSelecionada& base) const;
  void Credenciais(db::ParametrosConexao& p, const support::BaseSelecionada& base) const;
  FimAtualizacao VerificaArquivos(const support::BaseSelecionada& base);
  FimAtualizacao AtualizaBase(const support::BaseSelecionada& base, const OpcoesAtualizacao& o);
  void ApagaReferencia(const support::BaseSelecionada& base);
  FimAtualizacao Encerra(FimAtualizacao fim, const std::string& linhaLog);

  Servicos& s_;
  std::string arquivoIni_;
  support::Configuracao cfg_;
  std::string erro_;
  std::string nomeArquivo_;       // file name for bases that do not name one
  std::string nomeArquivoFixo_;   // set by DefineNomeArquivo
  std::string usuarioPadrao_, senhaPadrao_;  // credentials of bases that give no user
  Medidor medidor_;
  int falhasCorrecoes_ = 0;
};

}  // namespace zyl::run
