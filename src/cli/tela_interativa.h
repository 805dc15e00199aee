#pragma once
// The terminal front end of the commands that ask questions (atualizar,
// backup, criar-referencia): questions, the file to locate, the
// connected-users list and the base version are asked on the terminal;
// without one (standard input or standard error not a terminal) every
// question is answered No / Cancel. Each answer to a question of the run is
// written to the update log.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/comum.h"
#include "cli/terminal.h"
#include "run/servicos.h"
#include "support/config.h"
#include "support/selecao.h"

namespace zyl::cli {

class TelaInterativa : public TelaTerminal {
 public:
  // `confirmado`: the confirmation of the update run is answered Yes
  // (--sim). `versao`: the answer of the version dialog, when given.
  explicit TelaInterativa(bool confirmado = false, std::optional<std::string> versao = std::nullopt);

  // Where the answers are logged.
  void defineServicos(run::Servicos* s) { s_ = s; }
  bool interativa() const { return interativa_; }

  bool pergunta(const std::string& mensagem, char padrao, const std::string& tipo) override;
  std::optional<std::string> abreArquivo(const std::string& titulo, const std::string& diretorioInicial,
                                         const std::string& arquivoInicial, const std::string& filtro) override;
  bool usuariosConectados(const std::string& rotulo,
                          const std::vector<std::pair<std::string, std::string>>& logins) override;
  std::optional<std::string> versaoBase(const std::string& atual) override;

 private:
  // Shows `texto` and reads one line; nothing at end of input.
  std::optional<std::string> Le(const std::string& texto);
  void Registra(const std::string& pergunta, const std::string& resposta);

  bool confirmado_;
  std::optional<std::string> versao_;
  bool interativa_;
  run::Servicos* s_ = nullptr;
};

// Whether `versao` has the form of the version field: two digits, a point,
// two digits, a point, two digits (a blank may stand for a digit).
bool VersaoValida(const std::string& versao);

// A directory given on the command line, ending with '/' (file names are
// joined to it directly).
std::string DiretorioComBarra(std::string dir);

// The base typed on the command line: `servidor` (empty: a local file on the
// embedded engine), the directory `caminho`, and the run's credentials.
support::BaseSelecionada BaseDigitada(const std::string& servidor, const std::string& caminho,
                                      const Credenciais& cred);

// The run's services over the terminal: answers logged, the log file, and
// the credentials and lock wait of both connections (the run names the
// databases).
void PreparaServicos(run::Servicos& s, TelaInterativa& tela, const std::string& log, const Credenciais& cred,
                     const support::Configuracao& cfg);

}  // namespace zyl::cli
