#pragma once
// The base version dialog: shows the master database's version and lets the
// operator set it (NN.NN.NN, digits only).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

namespace zyl::app {

class TfrmVersao : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVersao(QWidget* pai = nullptr);

  // Shows `atual` (empty: an empty field) modally: the field's text on OK,
  // nothing on "Cancela" or Esc.
  std::optional<std::string> Mostra(const std::string& atual);

  // Puts a version into the field (digits outside the digit places are
  // dropped by the mask).
  void Define(const std::string& versao);
  // The field's text: always 8 characters, NN.NN.NN, with a blank in each
  // digit place left unfilled.
  std::string Texto() const;

  QLabel* Label1;
  QLineEdit* edit1;
  QLabel* Label2;
  QPushButton* BtnOk;
  QPushButton* BtnCancela;
};

}  // namespace zyl::app
