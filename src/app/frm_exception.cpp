/*
 * Error report dialog: a short explanation at the top and a hidden details box holding the full
 * report. The report is built in two stages: RelatorioInicial in the constructor, then
 * RelatorioComplemento after the first show, queued on a zero-delay timer so the dialog is drawn
 * before the slow part runs. "Detalhes" stays disabled until that second stage ends. An event
 * filter installed on the whole application while the dialog exists turns Ctrl+C into copying the
 * text and report together. "Finalizar" runs whatever DefineFinalizacao set.
 */
#include "app/frm_exception.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/excecoes.h"
#include "app/sistema.h"

namespace zyl::app {

namespace {
// The '&' makes Alt+D the mnemonic in both captions.
const char* const kDetalhesFechado = "&Detalhes >>";
const char* const kDetalhesAberto = "<< &Detalhes";
}  // namespace

// The error is kept in info_ because the second half of the report is built only after the dialog
// is shown.
TfrmExceptionDialog::TfrmExceptionDialog(const InfoExcecao& e, QWidget* pai) : QDialog(pai), info_(e) {
  setObjectName("frmExceptionDialog");
  setWindowTitle(QString("%1 - erro da aplicação").arg(QApplication::applicationName()));

  Icone = new QLabel(this);
  Icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  Icone->setAlignment(Qt::AlignTop);

  TextMemo = new QPlainTextEdit(this);
  TextMemo->setObjectName("TextMemo");
  TextMemo->setReadOnly(true);
  TextMemo->setFrameShape(QFrame::NoFrame);
  TextMemo->setToolTip("Use Ctrl+C para copiar o relatório para a área de transferência");
  // Without its own background the read-only box looks like a label on the dialog.
  TextMemo->viewport()->setAutoFillBackground(false);
  TextMemo->setPlainText(QString::fromStdString(TextoExplicacao(e)));
  TextMemo->setMinimumSize(380, TextMemo->fontMetrics().lineSpacing() * 6);

  OkBtn = new QPushButton("&Continuar", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  DetailsBtn = new QPushButton(kDetalhesFechado, this);
  DetailsBtn->setObjectName("DetailsBtn");
  DetailsBtn->setToolTip("Mostrar ou esconder informações adicionais");
  // Enabled only by CompletaRelatorio, once the report is whole.
  DetailsBtn->setEnabled(false);
  // Auto-default off on the other buttons so Enter always means "Continuar".
  DetailsBtn->setAutoDefault(false);
  btnFinalizar = new QPushButton("&Finalizar", this);
  btnFinalizar->setObjectName("btnFinalizar");
  btnFinalizar->setToolTip("Finalizar Aplicação");
  btnFinalizar->setAutoDefault(false);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(DetailsBtn, &QPushButton::clicked, this, &TfrmExceptionDialog::AlternaDetalhes);
  // Does not close the dialog; the configured finalization decides what happens, by default ending
  // the process.
  connect(btnFinalizar, &QPushButton::clicked, this, [] { FinalizaAplicacao(); });

  BevelDetails = new QFrame(this);
  BevelDetails->setFrameShape(QFrame::HLine);
  BevelDetails->setFrameShadow(QFrame::Sunken);

  DetailsMemo = new QPlainTextEdit(this);
  DetailsMemo->setObjectName("DetailsMemo");
  DetailsMemo->setReadOnly(true);
  DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DetailsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont fixa("Courier New");
  fixa.setStyleHint(QFont::TypeWriter);
  // Falls back to the system's fixed-pitch font when Courier New is missing or not monospaced, so
  // stack columns line up.
  if (!QFontInfo(fixa).fixedPitch()) fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  DetailsMemo->setFont(fixa);
  DetailsMemo->setMinimumHeight(220);

  auto* topo = new QHBoxLayout;
  topo->addWidget(Icone);
  topo->addWidget(TextMemo, 1);
  auto* botoes = new QVBoxLayout;
  botoes->addWidget(OkBtn);
  botoes->addWidget(DetailsBtn);
  botoes->addWidget(btnFinalizar);
  botoes->addStretch(1);
  topo->addLayout(botoes);
  auto* l = new QVBoxLayout(this);
  l->addLayout(topo, 0);
  l->addWidget(BevelDetails);
  l->addWidget(DetailsMemo, 1);
  BevelDetails->hide();
  DetailsMemo->hide();
  setMinimumWidth(200);

  // The first part of the report, stamped with the time the dialog was built.
  relatorio_ = RelatorioInicial(e, QApplication::applicationName().toStdString(),
                                QApplication::applicationFilePath().toStdString(),
                                QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString());
  MostraRelatorio();
  // Filtering the whole application sees key events for the child text boxes before they act on
  // them.
  qApp->installEventFilter(this);
}

// Removed here so the application never calls the filter of a destroyed dialog.
TfrmExceptionDialog::~TfrmExceptionDialog() { qApp->removeEventFilter(this); }

void TfrmExceptionDialog::MostraRelatorio() {
  QString t;
  for (auto& l : relatorio_) t += QString::fromStdString(l) + '\n';
  DetailsMemo->setPlainText(t);
}

void TfrmExceptionDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // completo_ makes the beep and the deferred completion happen only on the first show.
  if (!completo_) {
    QApplication::beep();
    // The rest of the report takes a moment (symbols of the stack): the
    // dialog is drawn first.
    QTimer::singleShot(0, this, &TfrmExceptionDialog::CompletaRelatorio);
  }
}

void TfrmExceptionDialog::CompletaRelatorio() {
  if (completo_) return;
  completo_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (auto& l : RelatorioComplemento(info_, ColetaSistema())) relatorio_.push_back(l);
  MostraRelatorio();
  QApplication::restoreOverrideCursor();
  // Details can open only now that the report is whole.
  DetailsBtn->setEnabled(true);
}

void TfrmExceptionDialog::AlternaDetalhes() {
  const bool abrir = !DetailsMemo->isVisible();
  // The closed height is remembered so closing returns to it rather than to the size adjustSize
  // would pick.
  if (abrir) alturaFechada_ = height();
  BevelDetails->setVisible(abrir);
  DetailsMemo->setVisible(abrir);
  DetailsBtn->setText(abrir ? kDetalhesAberto : kDetalhesFechado);
  if (abrir) {
    // Widens to at least 640 and grows by the box's minimum height plus 20, e.g. 400x150 becomes
    // 640x390.
    resize(qMax(width(), 640), height() + DetailsMemo->minimumHeight() + 20);
  } else {
    adjustSize();
    if (alturaFechada_ > 0) resize(width(), alturaFechada_);
  }
}

void TfrmExceptionDialog::Copia() {
  QApplication::clipboard()->setText(
      QString::fromStdString(TextoCopiado(TextMemo->toPlainText().toStdString(), relatorio_)));
  QApplication::beep();
}

bool TfrmExceptionDialog::eventFilter(QObject* o, QEvent* e) {
  // Ctrl+C anywhere in the dialog, also in its text boxes (which would copy
  // only their selection).
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(o);
    auto* k = static_cast<QKeyEvent*>(e);
    // Only events aimed at this dialog or its children; other windows keep their own Ctrl+C.
    if (w && (w == this || isAncestorOf(w)) && k->matches(QKeySequence::Copy)) {
      if (e->type() == QEvent::KeyPress) Copia();
      e->accept();
      // ShortcutOverride is accepted but let through, so Ctrl+C arrives as a key press; the key
      // press is then consumed, so a text box never copies just its selection.
      return e->type() == QEvent::KeyPress;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace zyl::app
