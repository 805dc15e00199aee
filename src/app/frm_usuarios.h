#pragma once
// The connected-users dialog: the open logins of the database about to be
// updated, with the choice to go on ("&Continua") or stop ("Cancelar", Esc).
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <utility>
#include <vector>

namespace zyl::app {

class TfrmUsuarios : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUsuarios(QWidget* pai = nullptr);

  // Fills the label and the grid (title row "Usuário" / "Computador", one row
  // per login), shows the dialog modally and answers true for "&Continua".
  bool Mostra(const std::string& rotulo, const std::vector<std::pair<std::string, std::string>>& logins);

  // Fills without showing.
  void Preenche(const std::string& rotulo, const std::vector<std::pair<std::string, std::string>>& logins);

  QLabel* Label1;
  QTableWidget* Grid;
  QLabel* lblConexoes;
  QPushButton* BitBtn1;  // "&Continua"
  QPushButton* BitBtn2;  // "Cancelar"
};

}  // namespace zyl::app
