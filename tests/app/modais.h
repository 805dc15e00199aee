#pragma once
// Helpers of the wizard's tests: answering the modal dialogs the code under
// test opens (message boxes, file dialogs, the program's own dialogs), a
// configuration directory with ZYL.INI and a catalogue, and waiting.
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zyl::teste {

// Answers the modal dialogs that appear, in order, each with its function.
// What each dialog said (window title or message text) is kept.
class Modais {
 public:
  Modais();
  ~Modais();
  Modais& depois(std::function<void(QWidget*)> resposta);
  // A message box answered with `botao`.
  Modais& caixa(QMessageBox::StandardButton botao);
  // A file dialog answered with `arquivo` (empty: cancelled).
  Modais& arquivo(const QString& arquivo);
  bool todasRespondidas() const { return respostas_.empty(); }
  // Texts of the message boxes answered (other dialogs: their title).
  std::vector<std::string> textos;

 private:
  void verifica();
  QTimer timer_;
  std::deque<std::function<void(QWidget*)>> respostas_;
  QWidget* ultimo_ = nullptr;
};

// Runs the event loop until `cond` holds or `ms` pass; returns cond().
bool EsperaAte(const std::function<bool()>& cond, int ms = 60000);

// A configuration directory (ZYL_WINDIR) holding `ini` as ZYL.INI (none when
// empty) and an XML catalogue with the rows given as attribute texts
// (e.g. `Descricao="A" CAMINHO="/x/" Servidor=""`).
std::string DirConfiguracao(const std::string& ini, const std::vector<std::string>& linhas);

}  // namespace zyl::teste
