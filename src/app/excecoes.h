#pragma once
// Unexpected errors: what is known about them, the application-wide handler
// that shows them in the report dialog, and the hook run before the dialog
// (the main window saves the log there).
#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "app/relatorio.h"

namespace zyl::app {

// The exception being handled; call inside a catch block. `thread`: name of
// the thread it came from (empty: the main thread). Takes the call stack of
// the calling thread and, on the main thread, the chain of focused controls.
InfoExcecao ExcecaoAtual(const std::string& thread = {});

// An error known only by its message (e.g. the message of an update run that
// an error ended).
InfoExcecao ErroComMensagem(const std::string& classe, const std::string& mensagem, const std::string& thread = {});

// The calling thread's stack, one line per frame, without the first `pular`
// frames (1: without PilhaAtual itself).
std::vector<std::string> PilhaAtual(int pular = 1);

// The focused control and the controls that hold it, up to its window: class
// name, a blank, the caption between double quotes. Main thread only.
std::vector<std::string> ControlesAtivos();

// Run before the report is shown (by the main window: save the log in memory).
// An error of the hook is added to the report's message.
void AntesDoRelatorio(std::function<void()> gancho);

// Shows the report dialog modally (from any thread; another thread waits
// until it is closed). While a report is already showing, a plain message box
// is used instead.
void MostraExcecao(InfoExcecao e);

// What the dialog's "&Finalizar" does (default: end the process at once).
void DefineFinalizacao(std::function<void()> finaliza);
void FinalizaAplicacao();

// The application: every exception that escapes an event handler ends in the
// report dialog.
class Aplicacao : public QApplication {
 public:
  Aplicacao(int& argc, char** argv);
  bool notify(QObject* receptor, QEvent* evento) override;
};

// A last resort for errors that escape every handler (std::terminate): the
// log is saved and the report shown (main thread) or written to the standard
// error (another thread), then the process ends.
void InstalaTerminate();

}  // namespace zyl::app
