#pragma once
// Scripted front end for the update-run tests: answers for the file dialog,
// the connected-users dialog and the version dialog, and a record of what
// each was shown.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/fixtures.h"

namespace zyl::teste {

using Logins = std::vector<std::pair<std::string, std::string>>;

class TelaAtualizacao : public TelaTeste {
 public:
  // File dialog: titles shown; answers in order (default: cancelled).
  std::vector<std::string> titulosArquivo;
  std::deque<std::optional<std::string>> arquivos;
  // Connected-users dialog: label and logins shown; answers (default: Cancel).
  std::vector<std::pair<std::string, Logins>> usuarios;
  std::deque<bool> respostasUsuarios;
  // Version dialog: versions shown; answers (default: cancelled).
  std::vector<std::string> versoesMostradas;
  std::deque<std::optional<std::string>> versoes;
  int finais = 0;

  std::optional<std::string> abreArquivo(const std::string& titulo, const std::string&, const std::string&,
                                         const std::string&) override {
    titulosArquivo.push_back(titulo);
    return Proxima(arquivos);
  }
  bool usuariosConectados(const std::string& rotulo, const Logins& logins) override {
    usuarios.emplace_back(rotulo, logins);
    if (respostasUsuarios.empty()) return false;
    bool r = respostasUsuarios.front();
    respostasUsuarios.pop_front();
    return r;
  }
  std::optional<std::string> versaoBase(const std::string& atual) override {
    versoesMostradas.push_back(atual);
    return Proxima(versoes);
  }
  void mostraFinal() override { ++finais; }

 private:
  static std::optional<std::string> Proxima(std::deque<std::optional<std::string>>& d) {
    if (d.empty()) return std::nullopt;
    auto r = d.front();
    d.pop_front();
    return r;
  }
};

}  // namespace zyl::teste
