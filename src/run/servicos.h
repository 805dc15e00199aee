#pragma once
// Run services: the update log, the statement runner with failure counting
// and script-only mode, commit points, record counting, and the state shared
// by every stage of a run (connections, flags, screen texts and bars).
#include <cstdint>
#include <string>
#include <vector>

#include "db/fb.h"
#include "run/tela.h"

namespace zyl::run {

class Servicos {
 public:
  explicit Servicos(Tela& tela);
  Servicos(const Servicos&) = delete;
  Servicos& operator=(const Servicos&) = delete;

  Tela& tela() { return tela_; }

  // Connections: `Database1` the reference database, `Database2` the target.
  db::Conexao Database1;
  db::Conexao Database2;

  // The update log and the script of script-only mode, one line each.
  std::vector<std::string> MemoLog;
  std::vector<std::string> MemoSQL;

  std::string VErro_SQL;        // message of the last failed statement
  int32_t vErrorsCount = 0;     // failed statements of the run
  bool VGravouLog = false;      // log saved since its last change
  bool VGeraArquivo = false;    // script-only mode
  bool VAtualizando = false;    // an update run is under way
  std::string eLogFilename;     // path of the log file
  std::string VDirLog;          // directory of the target being updated
  std::string VVersaoNova;      // base version of the reference
  std::string VVersaoAnterior;  // base version of the target before the run

  // Screen state.
  std::string vUpdateProg, LblStatus, vErrors;
  Barra ProgressUpdate{13, 0, true};
  Barra ProgressBar1{100, 0, true};

  // Appends "hh:nn:ss" + two blanks + `Texto` to the log.
  void AddLog(const std::string& Texto);
  // Runs one statement on the target (or collects it in script-only mode
  // unless `Modo` is "E"); a failure is kept in VErro_SQL and counted.
  bool ExecutaSQL(const std::string& SQL, const std::string& Modo = "A");
  // Commit point: "COMMIT WORK" through ExecutaSQL, logged.
  void CommitWork();
  // Number of rows the query returns.
  int32_t ContaRegistros(db::Consulta& DataSet);
  // Saves the log to `eLogFilename` when it changed since the last save.
  // Every line of the file ends in CR LF (a text of several lines becomes
  // several lines). Throws std::runtime_error when the file cannot be
  // written; the log in memory is kept and the next call tries again.
  void GravaLog();
  // The log saved during the run (at every new step header, see
  // MostraCabecalho): as GravaLog when `eLogFilename` is set, but a failure
  // is only shown once through the front end (`informa`) and answered
  // false; the final GravaLog reports it.
  bool GravaLogParcial();
  // Any change of the log or the script marks the log as unsaved.
  void MemoLogChange() { VGravouLog = false; }
  // Appends a line to the script (script-only mode).
  void AddSQL(const std::string& linha);

  // Screen helpers: set the text or bar and tell the front end. A new step
  // header also saves the log (GravaLogParcial).
  void MostraCabecalho(const std::string& texto);
  void MostraStatus(const std::string& texto);
  void BarraPassos(int maximo, int posicao);
  void AvancaPasso();
  void BarraItens(int maximo, int posicao);
  void PosicaoItens(int posicao);
  void MostraBarraItens();
  void ProcessaMensagens();

 private:
  Tela& tela_;
  std::string erroLogParcial_;
};

// Line of the log for the given time of day.
std::string LinhaLog(int hora, int minuto, int segundo, const std::string& texto);

// The text of `linhas`, each made displayable (see support/texto.h) and
// ended by CR LF; with `quebrasCrLf` the line breaks inside a line (LF, CR or
// CR LF) become CR LF too, so every line of the text ends in CR LF.
std::string TextoLinhas(const std::vector<std::string>& linhas, bool quebrasCrLf);
// Writes TextoLinhas to `caminho`, replacing the file safely (see
// run/arquivos.h, GravaArquivo). Throws std::runtime_error with the system's
// reason. The log is written with `quebrasCrLf`; the difference script
// without, so that the statements keep their bytes.
void GravaLinhas(const std::string& caminho, const std::vector<std::string>& linhas, bool quebrasCrLf = false);

}  // namespace zyl::run
