#pragma once
// The terminal front end of the command-line programs: what a run shows goes
// to stderr. On a terminal one progress line is rewritten in place (step,
// item count, current object), at most ten times a second; otherwise only the
// step headers are printed, one per line. Messages and the lock-wait notice
// get lines of their own.
//
// `aguardando` may be called from another thread (the client layer's
// watchdog); every output goes through one lock.
#include <chrono>
#include <mutex>
#include <string>

#include "run/tela.h"

namespace zyl::cli {

class TelaTerminal : public run::Tela {
 public:
  TelaTerminal();

  void cabecalho(const std::string& texto) override;
  void status(const std::string& texto) override;
  void barraItens(const run::Barra& b) override;
  // A cancellation point: throws cli::Interrompido (cli/comum.h) once SIGINT
  // or SIGTERM was received.
  void processaMensagens() override;
  // Prints the message on a line of its own.
  void informa(const std::string& mensagem) override;
  // A call to the server has been running for a while (text), or no longer
  // (empty text). Thread-safe.
  void aguardando(const std::string& texto) override;

  // Ends the progress line so that what follows starts on a line of its own.
  void termina();
  // Prints one line on stderr (after ending the progress line).
  void linha(const std::string& texto);

  bool terminal() const { return tty_; }

 private:
  void desenha(bool sempre);  // with mu_ held
  void terminaLocked();
  static size_t Largura();

  std::mutex mu_;
  bool tty_;
  bool linhaAberta_ = false;
  std::string cabecalho_, item_, espera_;
  run::Barra itens_{0, 0, true};
  std::chrono::steady_clock::time_point ultimo_{};
  std::chrono::steady_clock::time_point ultimaEspera_{};
};

// At most `largura` characters of UTF-8 text.
std::string CortaUtf8(const std::string& s, size_t largura);

}  // namespace zyl::cli
