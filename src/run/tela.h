#pragma once
// What the run shows on the screen. The core calls this interface; each front
// end (the wizard, the command line, the tests) implements it.
#include <string>

namespace zyl::run {

// State of a progress bar.
struct Barra {
  int maximo = 100;
  int posicao = 0;
  bool visivel = true;
};

class Tela {
 public:
  virtual ~Tela() = default;
  // Step header (`vUpdateProg`).
  virtual void cabecalho(const std::string& /*texto*/) {}
  // Status label (`LblStatus`).
  virtual void status(const std::string& /*texto*/) {}
  // Failure count label (`vErrors`).
  virtual void erros(const std::string& /*texto*/) {}
  // Step bar (`ProgressUpdate`) and item bar (`ProgressBar1`) changed.
  virtual void barraPassos(const Barra& /*b*/) {}
  virtual void barraItens(const Barra& /*b*/) {}
  // Repaint and let pending window messages run.
  virtual void processaMensagens() {}
  // A modal yes/no question; `padrao` is the default answer ('S' or 'N'),
  // `tipo` the kind of box ("Q" question).
  virtual bool pergunta(const std::string& /*mensagem*/, char /*padrao*/, const std::string& /*tipo*/) {
    return false;
  }
  // An information box with OK.
  virtual void informa(const std::string& /*mensagem*/) {}
};

}  // namespace zyl::run

namespace zyl::run {
// Asks a yes/no question through the front end.
inline bool Pergunta(Tela& tela, const std::string& mensagem, char padrao, const std::string& tipo) {
  return tela.pergunta(mensagem, padrao, tipo);
}
}  // namespace zyl::run
