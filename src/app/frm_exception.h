#pragma once
// The report dialog of unexpected errors: a short explanation with the
// message, and on request the technical report, which Ctrl+C copies.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/relatorio.h"

namespace zyl::app {

class TfrmExceptionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExceptionDialog(const InfoExcecao& e, QWidget* pai = nullptr);
  ~TfrmExceptionDialog() override;

  // The report lines as they stand (complete once `DetailsBtn` is enabled).
  const std::vector<std::string>& relatorio() const { return relatorio_; }
  // Adds the stack, system and control parts (done once, when first shown).
  void CompletaRelatorio();
  // Shows or hides the report.
  void AlternaDetalhes();
  // Ctrl+C: the text, an empty line and the report to the clipboard.
  void Copia();
  bool detalhesVisiveis() const { return DetailsMemo->isVisible(); }

  QLabel* Icone;
  QPlainTextEdit* TextMemo;
  QPlainTextEdit* DetailsMemo;
  QFrame* BevelDetails;
  QPushButton* OkBtn;
  QPushButton* DetailsBtn;
  QPushButton* btnFinalizar;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void MostraRelatorio();
  InfoExcecao info_;
  std::vector<std::string> relatorio_;
  bool completo_ = false;
  int alturaFechada_ = 0;
};

}  // namespace zyl::app
