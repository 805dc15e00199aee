/*
 * Holds the state shared by one run and the operations that every stage calls: the timestamped
 * log, the statement runner, commits, and the calls that pass screen texts and bar values to the
 * Tela front end. ExecutaSQL either runs a statement on the target or, in script-only mode,
 * appends it to the script; each failure updates VErro_SQL and the error count. Any change to the
 * log or script clears VGravouLog. GravaLog and GravaLogParcial then save the log to disk, and
 * they skip the write when nothing has changed since the last save.
 */
#include "run/servicos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "run/arquivos.h"
#include "support/texto.h"

namespace zyl::run {

// The lambda captures `this`; Servicos cannot be copied, so the pointer stays tied to this object.
// The front end receives the text on the watchdog's thread.
Servicos::Servicos(Tela& tela) : tela_(tela) {
  // The front end hears from the client layer's watchdog while a call to
  // either database waits (a lock held by another connection...).
  for (db::Conexao* c : {&Database1, &Database2})
    c->defineObservadorEspera([this](const std::string& texto) { tela_.aguardando(texto); });
}

// For example, 9, 5, 3 and "ok" give "09:05:03  ok"; the 16-byte buffer holds the eight characters
// and the terminator.
std::string LinhaLog(int hora, int minuto, int segundo, const std::string& texto) {
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", hora, minuto, segundo);
  return std::string(hms) + "  " + texto;
}

void Servicos::AddLog(const std::string& Texto) {
  std::time_t agora = std::time(nullptr);
  std::tm t{};
  // This is the POSIX thread-safe form, so a call does not share the static result buffer of
  // std::localtime.
  localtime_r(&agora, &t);
  MemoLog.push_back(LinhaLog(t.tm_hour, t.tm_min, t.tm_sec, Texto));
  MemoLogChange();
}

void Servicos::AddSQL(const std::string& linha) {
  MemoSQL.push_back(linha);
  MemoLogChange();
}

bool Servicos::ExecutaSQL(const std::string& SQL, const std::string& Modo) {
  // Mode "E" forces a real execution even in script-only mode. In script-only mode any other mode
  // only appends the statement with ";" and counts as success.
  if (Modo != "E" && VGeraArquivo) {
    AddSQL(SQL + ";");
    return true;
  }
  try {
    Database2.executa(SQL);
    return true;
  } catch (const db::Erro& e) {
    // A third failure, for example, sets vErrors to "3 errors" and shows it at once.
    VErro_SQL = e.what();
    ++vErrorsCount;
    vErrors = std::to_string(vErrorsCount) + " errors";
    tela_.erros(vErrors);
    return false;
  }
}

void Servicos::CommitWork() {
  AddLog("COMMIT WORK...");
  // This goes through ExecutaSQL, so in script-only mode "COMMIT WORK;" lands in the script.
  if (!ExecutaSQL("COMMIT WORK", "A")) {
    AddLog("Erro Gravando Alterações !!!");
    AddLog("*****Erro: " + VErro_SQL);
  }
}

// Walks the whole result to count it, so the query runs in full.
int32_t Servicos::ContaRegistros(db::Consulta& DataSet) {
  int32_t n = 0;
  db::Cursor c = DataSet.abre();
  while (c.proxima()) ++n;
  return n;
}

std::string TextoLinhas(const std::vector<std::string>& linhas, bool quebrasCrLf) {
  std::string texto;
  for (const auto& l : linhas) {
    const std::string exibivel = support::ParaExibicao(l);
    if (quebrasCrLf) {
      // Every line of the file ends in CR LF: a text of several lines (a
      // server message) becomes several lines.
      for (size_t i = 0; i < exibivel.size(); ++i) {
        const char c = exibivel[i];
        if (c == '\r' || c == '\n') {
          texto += "\r\n";
          // A CR LF pair gives one break, not two; a lone CR or lone LF also gives CR LF. For
          // example, "a\r\nb" becomes "a\r\nb\r\n".
          if (c == '\r' && i + 1 < exibivel.size() && exibivel[i + 1] == '\n') ++i;
        } else {
          texto += c;
        }
      }
    } else {
      texto += exibivel;
    }
    texto += "\r\n";
  }
  return texto;
}

void GravaLinhas(const std::string& caminho, const std::vector<std::string>& linhas, bool quebrasCrLf) {
  GravaArquivo(caminho, TextoLinhas(linhas, quebrasCrLf));
}

void Servicos::GravaLog() {
  // VGravouLog is set only after the write succeeds. A throw leaves it false, so the next call
  // writes again.
  if (VGravouLog) return;
  GravaLinhas(eLogFilename, MemoLog, true);
  VGravouLog = true;
}

bool Servicos::GravaLogParcial() {
  // With no log path there is nothing to save, and this counts as success.
  if (eLogFilename.empty() || VGravouLog) return true;
  try {
    GravaLog();
    return true;
  } catch (const std::exception& e) {
    // Only the first failure reaches the front end; later ones return false quietly.
    if (erroLogParcial_.empty()) {
      erroLogParcial_ = e.what();
      tela_.informa("Aviso: " + erroLogParcial_ + " (o log continua em memória e será gravado no fim)");
    }
    return false;
  }
}

void Servicos::MostraCabecalho(const std::string& texto) {
  // A new step: the log file gets everything up to here, so a run that is
  // killed or loses power leaves its trace up to its last step.
  GravaLogParcial();
  vUpdateProg = texto;
  tela_.cabecalho(texto);
}

void Servicos::MostraStatus(const std::string& texto) {
  LblStatus = texto;
  tela_.status(texto);
}

void Servicos::BarraPassos(int maximo, int posicao) {
  ProgressUpdate.maximo = maximo;
  ProgressUpdate.posicao = posicao;
  tela_.barraPassos(ProgressUpdate);
}

void Servicos::AvancaPasso() {
  // The step count never goes past its maximum, however many times this is called.
  if (ProgressUpdate.posicao < ProgressUpdate.maximo) ++ProgressUpdate.posicao;
  tela_.barraPassos(ProgressUpdate);
}

void Servicos::BarraItens(int maximo, int posicao) {
  ProgressBar1.maximo = maximo;
  // Clamps the position to 0..maximo; with maximo 100, 150 becomes 100 and -5 becomes 0.
  ProgressBar1.posicao = posicao < 0 ? 0 : (posicao > maximo ? maximo : posicao);
  tela_.barraItens(ProgressBar1);
}

// Keeps the current maximum and moves only the position.
void Servicos::PosicaoItens(int posicao) { BarraItens(ProgressBar1.maximo, posicao); }

void Servicos::MostraBarraItens() {
  ProgressBar1.visivel = true;
  tela_.barraItens(ProgressBar1);
}

void Servicos::ProcessaMensagens() { tela_.processaMensagens(); }

}  // namespace zyl::run
