#pragma once
// What the run shows on the screen. The core calls this interface; each front
// end (the wizard, the command line, the tests) implements it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  // A file-open dialog: the chosen path, or nothing when cancelled.
  // `filtro` is in the "Descrição|*.A;*.B|..." form.
  virtual std::optional<std::string> abreArquivo(const std::string& /*titulo*/,
                                                 const std::string& /*diretorioInicial*/,
                                                 const std::string& /*arquivoInicial*/,
                                                 const std::string& /*filtro*/) {
    return std::nullopt;
  }
  // The connected-users dialog: `rotulo` is the count line, `logins` the
  // (user, computer) rows of the open logins. True: "&Continua"; false:
  // "Cancelar", Esc or the window closed.
  virtual bool usuariosConectados(const std::string& /*rotulo*/,
                                  const std::vector<std::pair<std::string, std::string>>& /*logins*/) {
    return false;
  }
  // The base version dialog, showing `atual` (NN.NN.NN, possibly empty): the
  // edited version on OK, nothing when cancelled.
  virtual std::optional<std::string> versaoBase(const std::string& /*atual*/) { return std::nullopt; }
  // The run has finished: show the last page of the wizard.
  virtual void mostraFinal() {}
  // A statement has been waiting for a lock held by another connection for
  // `segundos` seconds (called from a watchdog thread; empty text: no longer
  // waiting).
  virtual void aguardando(const std::string& /*texto*/) {}
};

}  // namespace zyl::run

namespace zyl::run {
// Asks a yes/no question through the front end.
inline bool Pergunta(Tela& tela, const std::string& mensagem, char padrao, const std::string& tipo) {
  return tela.pergunta(mensagem, padrao, tipo);
}
}  // namespace zyl::run
