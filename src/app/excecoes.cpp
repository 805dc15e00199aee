/*
 * Gathers what is known about an unexpected error and shows it. ExcecaoAtual and ErroComMensagem
 * fill an InfoExcecao, and Completa adds the thread ids, time, stack, a code address and, on the
 * main thread, the focused controls. MostraExcecao carries the report to the main thread, runs the
 * hook set by AntesDoRelatorio and opens TfrmExceptionDialog. Aplicacao::notify and the handler
 * installed by InstalaTerminate are the two entry points that catch escaping errors. The hook and
 * the finalization are held in function-local statics shared by every caller.
 */
#include "app/excecoes.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <QDateTime>
#include <QMessageBox>
#include <QMetaObject>
#include <QMetaProperty>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <boost/stacktrace.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "app/frm_exception.h"
#include "app/sistema.h"

namespace zyl::app {

namespace {

// True while a report dialog is open; a second error raised from inside that dialog's event loop
// gets only a message box.
std::atomic<bool> mostrandoRelatorio{false};
// Function-local static so the hook exists on first use, whatever the order in which static
// objects are initialized; empty until AntesDoRelatorio sets it.
std::function<void()>& Gancho() {
  static std::function<void()> g;
  return g;
}
std::function<void()>& Finalizacao() {
  // The default ends the process with exit code 1 without running destructors or atexit handlers.
  static std::function<void()> f = [] { std::_Exit(1); };
  return f;
}

std::string Desmonta(const char* nome) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so the result is released with std::free; on any failure
  // the raw mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> r(abi::__cxa_demangle(nome, nullptr, nullptr, &status), std::free);
  return status == 0 && r ? std::string(r.get()) : std::string(nome);
}

std::string Agora() { return QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString(); }

// False when no QApplication exists yet, so callers also fall back to stderr then.
bool NaThreadPrincipal() { return qApp && QThread::currentThread() == qApp->thread(); }

void Completa(InfoExcecao& e, const std::string& thread) {
  e.thread = thread;
  e.idThreadPrincipal = IdThreadPrincipal();
  e.idThreadExcecao = IdThread();
  e.horaPilha = Agora();
  // 3 drops PilhaAtual, Completa and ExcecaoAtual or ErroComMensagem, so the stack starts at the
  // code that asked for the report.
  e.pilha = PilhaAtual(3);
  // One frame past Completa and its caller: the address that ends up in endereco.
  boost::stacktrace::stacktrace st(2, 1);
  if (st.size() > 0) e.endereco = reinterpret_cast<uintptr_t>(st[0].address());
  // Widgets may only be read on the GUI thread, so other threads report no controls.
  if (NaThreadPrincipal()) e.controles = ControlesAtivos();
}

}  // namespace

std::vector<std::string> PilhaAtual(int pular) {
  std::vector<std::string> r;
  // At most 64 frames; each line reads "[address] module function (file:line)".
  const boost::stacktrace::stacktrace st(static_cast<std::size_t>(pular), 64);
  char buf[64];
  for (const auto& f : st) {
    std::snprintf(buf, sizeof buf, "[%p] ", f.address());
    std::string linha = buf;
    Dl_info info{};
    if (::dladdr(f.address(), &info) && info.dli_fname) {
      std::string modulo = info.dli_fname;
      // With no '/' in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
      // name is kept.
      linha += modulo.substr(modulo.find_last_of('/') + 1) + " ";
    }
    const std::string nome = f.name();
    linha += nome.empty() ? "?" : nome;
    const std::string arquivo = f.source_file();
    if (!arquivo.empty()) linha += " (" + arquivo.substr(arquivo.find_last_of('/') + 1) + ":" + std::to_string(f.source_line()) + ")";
    r.push_back(linha);
  }
  return r;
}

InfoExcecao ExcecaoAtual(const std::string& thread) {
  InfoExcecao e;
  const std::type_info* tipo = abi::__cxa_current_exception_type();
  e.classe = tipo ? Desmonta(tipo->name()) : "?";
  try {
    // Rethrowing the active exception is the only way to learn whether it derives from
    // std::exception; outside a catch block this would call std::terminate.
    throw;
  } catch (const std::exception& x) {
    e.mensagem = x.what();
  } catch (...) {
    // Not a std::exception: the message stays empty and only the demangled type names it.
    e.ehExcecao = false;
  }
  Completa(e, thread);
  return e;
}

InfoExcecao ErroComMensagem(const std::string& classe, const std::string& mensagem, const std::string& thread) {
  InfoExcecao e;
  e.classe = classe;
  e.mensagem = mensagem;
  Completa(e, thread);
  return e;
}

std::vector<std::string> ControlesAtivos() {
  std::vector<std::string> r;
  // Walks from the focused widget up through its parents to the top window; no focused widget
  // gives an empty list.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    QString legenda;
    const QMetaObject* mo = w->metaObject();
    for (const char* prop : {"text", "title"}) {
      const int i = mo->indexOfProperty(prop);
      // Only a QString-typed "text" or "title" property is read; "text" wins when both exist.
      if (i >= 0 && mo->property(i).metaType().id() == QMetaType::QString) {
        legenda = mo->property(i).read(w).toString();
        break;
      }
    }
    if (legenda.isEmpty() && w->isWindow()) legenda = w->windowTitle();
    r.push_back(std::string(mo->className()) + " \"" + legenda.toStdString() + "\"");
  }
  return r;
}

void AntesDoRelatorio(std::function<void()> gancho) { Gancho() = std::move(gancho); }

void DefineFinalizacao(std::function<void()> finaliza) { Finalizacao() = std::move(finaliza); }

void FinalizaAplicacao() { Finalizacao()(); }

void MostraExcecao(InfoExcecao e) {
  if (!qApp) {
    std::fprintf(stderr, "%s\n", TextoExplicacao(e).c_str());
    return;
  }
  if (!NaThreadPrincipal()) {
    // The calling thread blocks until the dialog closes on the main thread; e is captured by copy
    // for the queued call.
    QMetaObject::invokeMethod(qApp, [e] { MostraExcecao(e); }, Qt::BlockingQueuedConnection);
    return;
  }
  const QString titulo = QApplication::applicationName();
  // exchange sets the flag and returns its old value, so only the first error opens the full
  // dialog.
  if (mostrandoRelatorio.exchange(true)) {
    QMessageBox::critical(nullptr, titulo, QString::fromStdString(MensagemComPonto(e.mensagem)));
    return;
  }
  if (auto& g = Gancho()) {
    try {
      g();
    } catch (const std::exception& x) {
      // A failing hook does not stop the report; its message is appended to the error's own.
      e.mensagem = MensagemComPonto(e.mensagem) + "\n" + x.what();
    } catch (...) {
    }
  }
  {
    TfrmExceptionDialog d(e);
    d.exec();
  }
  mostrandoRelatorio = false;
}

Aplicacao::Aplicacao(int& argc, char** argv) : QApplication(argc, argv) { MarcaThreadPrincipal(); }

bool Aplicacao::notify(QObject* receptor, QEvent* evento) {
  try {
    return QApplication::notify(receptor, evento);
  } catch (...) {
    // An exception escaping an event handler is reported, and the event counts as not handled
    // instead of unwinding through Qt.
    MostraExcecao(ExcecaoAtual());
    return false;
  }
}

void InstalaTerminate() {
  std::set_terminate([] {
    static std::atomic<bool> uma{false};
    // A second terminate, from this handler or another thread, aborts at once instead of reporting
    // again.
    if (uma.exchange(true)) std::abort();
    InfoExcecao e;
    if (std::current_exception()) {
      try {
        // Rethrowing inside try gives ExcecaoAtual the catch context it needs; a non-main thread
        // is named "?".
        throw;
      } catch (...) {
        e = ExcecaoAtual(NaThreadPrincipal() ? "" : "?");
      }
    } else {
      e = ErroComMensagem("std::terminate", "Término inesperado do programa");
    }
    if (NaThreadPrincipal()) {
      MostraExcecao(e);
    } else {
      try {
        // Off the main thread there is no dialog, so the hook runs here directly before the report
        // goes to stderr.
        if (auto& g = Gancho()) g();
      } catch (...) {
      }
      std::fprintf(stderr, "%s\n", TextoExplicacao(e).c_str());
      for (auto& l : PilhaAtual(1)) std::fprintf(stderr, "%s\n", l.c_str());
    }
    // Reached after the dialog closes with "Continuar": terminate must not return.
    std::abort();
  });
}

}  // namespace zyl::app
