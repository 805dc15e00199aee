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
  // Throws std::runtime_error when the file cannot be written; the log in
  // memory is kept and the next call tries again.
  void GravaLog();
  // Any change of the log or the script marks the log as unsaved.
  void MemoLogChange() { VGravouLog = false; }
  // Appends a line to the script (script-only mode).
  void AddSQL(const std::string& linha);

  // Screen helpers: set the text or bar and tell the front end.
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
};

// Line of the log for the given time of day.
std::string LinhaLog(int hora, int minuto, int segundo, const std::string& texto);

// Writes `linhas` to `caminho` ended by CR LF, replacing the file; the text is
// made displayable (see support/texto.h). Throws std::runtime_error.
void GravaLinhas(const std::string& caminho, const std::vector<std::string>& linhas);

}  // namespace zyl::run
