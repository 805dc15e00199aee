/*
 * Shows a warning that other logins are using the system and lets the operator go on or stop. The
 * constructor builds a fixed-size dialog with a red bold caption, a read-only two-column grid, a
 * connection-count label and two buttons. Preenche puts the label text and one grid row per (user,
 * computer) pair. Mostra calls Preenche, focuses "&Continua" and runs the dialog modally, so
 * Preenche alone can refill it without showing.
 */
#include "app/frm_usuarios.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

namespace zyl::app {

TfrmUsuarios::TfrmUsuarios(QWidget* pai) : QDialog(pai) {
  setObjectName("frmUsuarios");
  setWindowTitle("Atenção");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setMinimumSize(352, 264);

  Label1 = new QLabel(
      "Existem os seguintes Usuários utilizando o Sistema neste Momento. A Execução do Atualizador do Banco de "
      "Dados poderá acarretar algum erro.",
      this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont negrito = Label1->font();
  negrito.setBold(true);
  Label1->setFont(negrito);
  QPalette vermelho = Label1->palette();
  vermelho.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(vermelho);

  // The grid starts with one empty row; Preenche sets the row count to the number of logins, so
  // this row only shows before the first fill.
  Grid = new QTableWidget(1, 2, this);
  Grid->setObjectName("Grid");
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid->verticalHeader()->setDefaultSectionSize(18);
  Grid->setColumnWidth(0, 144);
  Grid->setColumnWidth(1, 171);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

  lblConexoes = new QLabel("Nº Conexões", this);
  lblConexoes->setObjectName("lblConexoes");
  lblConexoes->setFont(negrito);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "&Continua", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancelar", this);
  BitBtn2->setObjectName("BitBtn2");
  // With autoDefault off, neither button becomes the dialog's default, so Enter does not press
  // either of them; Space on the focused button still clicks it.
  BitBtn1->setAutoDefault(false);
  BitBtn2->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  // Esc closes a dialog through reject(), which is what "Cancelar" does.
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(BitBtn1);
  botoes->addWidget(BitBtn2);
  botoes->addStretch(1);
  auto* l = new QVBoxLayout(this);
  l->addWidget(Label1);
  // Stretch factor 1 gives the grid any extra height when the dialog is resized.
  l->addWidget(Grid, 1);
  l->addWidget(lblConexoes);
  l->addLayout(botoes);
}

void TfrmUsuarios::Preenche(const std::string& rotulo,
                            const std::vector<std::pair<std::string, std::string>>& logins) {
  lblConexoes->setText(QString::fromStdString(rotulo));
  // clearContents drops the items but keeps the row count, which the next steps reset; the header
  // texts are set again each fill.
  Grid->clearContents();
  Grid->setHorizontalHeaderLabels({"Usuário", "Computador"});
  Grid->setRowCount(static_cast<int>(logins.size()));
  for (int i = 0; i < static_cast<int>(logins.size()); ++i) {
    Grid->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(logins[i].first)));
    Grid->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(logins[i].second)));
  }
  // With no logins the grid has zero rows and nothing is selected.
  if (!logins.empty()) Grid->selectRow(0);
}

bool TfrmUsuarios::Mostra(const std::string& rotulo,
                          const std::vector<std::pair<std::string, std::string>>& logins) {
  Preenche(rotulo, logins);
  BitBtn1->setFocus();
  // exec blocks until the dialog closes; only "&Continua" (accept) gives true, while "Cancelar",
  // Esc or closing the window give false.
  return exec() == QDialog::Accepted;
}

}  // namespace zyl::app
