/*
 * Asks for a database version in a masked NN.NN.NN field. Mostra loads the current value through
 * Define, focuses and selects the field, then runs the dialog modally. OK returns the field's text
 * from Texto; "Cancela" or Esc returns nothing.
 */
#include "app/frm_versao.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace zyl::app {

TfrmVersao::TfrmVersao(QWidget* pai) : QDialog(pai) {
  setObjectName("frmVersao");
  setWindowTitle("Versão da Base");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  QFont negrito = font();
  negrito.setBold(true);
  setFont(negrito);

  Label1 = new QLabel("Informe a Versão da Base de Dados:", this);
  Label1->setObjectName("Label1");
  edit1 = new QLineEdit(this);
  edit1->setObjectName("edit1");
  // Six digit places with a point after the second and the fourth; "_" marks
  // an unfilled place.
  edit1->setInputMask("00.00.00;_");
  // Eight characters: six digit places plus the two points of the mask.
  edit1->setMaxLength(8);
  // The minimum width fits the sample "00.00.00" in the bold font plus a margin.
  edit1->setMinimumWidth(edit1->fontMetrics().horizontalAdvance("00.00.00") + 24);
  Label2 = new QLabel("##.##.##", this);
  Label2->setObjectName("Label2");
  BtnOk = new QPushButton("OK", this);
  BtnOk->setObjectName("BtnOk");
  // OK is the default button, so Enter accepts.
  BtnOk->setDefault(true);
  BtnCancela = new QPushButton("Cancela", this);
  BtnCancela->setObjectName("BtnCancela");
  BtnCancela->setAutoDefault(false);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancela, &QPushButton::clicked, this, &QDialog::reject);

  auto* campo = new QHBoxLayout;
  campo->addWidget(edit1);
  campo->addWidget(Label2);
  campo->addStretch(1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(BtnOk);
  botoes->addWidget(BtnCancela);
  auto* l = new QVBoxLayout(this);
  l->addWidget(Label1);
  l->addLayout(campo);
  l->addSpacing(8);
  l->addLayout(botoes);
  // The size is fixed once the layout knows its hint, so the dialog cannot be resized.
  setFixedSize(sizeHint());
}

void TfrmVersao::Define(const std::string& versao) {
  edit1->setText(QString::fromStdString(versao));
  // Putting the cursor at the start keeps the beginning of the version visible after setText.
  edit1->setCursorPosition(0);
}

std::string TfrmVersao::Texto() const {
  // displayText shows the mask's "_" in unfilled places; each becomes a space, so "12.3_.__" reads
  // "12.3 .  ".
  QString t = edit1->displayText();
  t.replace('_', ' ');
  return t.toStdString();
}

std::optional<std::string> TfrmVersao::Mostra(const std::string& atual) {
  Define(atual);
  edit1->setFocus();
  // Selecting everything lets the first keystroke replace the whole current value.
  edit1->selectAll();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Texto();
}

}  // namespace zyl::app
