// Writes one picture per page of the wizard and per dialog into a directory,
// as they are drawn on the display the program runs on (scripts/screenshots.sh
// runs it under a virtual X server).
//   zyl-capturas DIR
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "app/excecoes.h"
#include "app/frm_exception.h"
#include "app/frm_main.h"
#include "app/traducao.h"

namespace {

// dir and n are shared by every Grava call. n numbers the pictures in the order they are taken.
QString dir;
int n = 0;

// A nested event loop lets pending layout and paint events run before the widget is grabbed.
void Espera(int ms = 150) {
  QEventLoop l;
  QTimer::singleShot(ms, &l, &QEventLoop::quit);
  l.exec();
}

void Grava(QWidget* w, const QString& nome) {
  w->show();
  w->raise();
  w->activateWindow();
  Espera();
  // For example, the third picture named Step1 is written as DIR/03-Step1.png. The two-digit
  // prefix keeps the pictures sorted in order.
  const QString arquivo = QString("%1/%2-%3.png").arg(dir).arg(++n, 2, 10, QChar('0')).arg(nome);
  if (!w->grab().save(arquivo)) std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(arquivo));
  else std::printf("%s (%dx%d)\n", qPrintable(arquivo), w->width(), w->height());
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any widget or translation is created.
  zyl::app::Aplicacao app(argc, argv);
  QApplication::setApplicationName("ZYL Atualizador");
  zyl::app::InstalaTraducao(app);
  if (argc < 2) {
    std::fprintf(stderr, "uso: zyl-capturas DIR\n");
    return 2;
  }
  dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);

  // The "cria" argument is passed to the wizard's constructor as its command line, exactly as a
  // user would start it.
  zyl::app::TfrmMain w(QStringList{"zyl-atualizador", "cria"});
  // The names are indexed by page position, so they must follow the order of PageControl's pages.
  const char* nomes[] = {"Step0", "Portabilidade", "Step1", "Step2", "Step3", "Finish"};
  for (int i = 0; i < w.PageControl->count(); ++i) {
    w.PageControl->setCurrentIndex(i);
    w.PageControlChange();
    // The progress page is filled with sample values and its animation is started, so the picture
    // shows an update in progress.
    if (w.PageControl->currentWidget() == w.Step3) {
      w.btnNext->setEnabled(false);
      w.vUpdateProg->setText("Passo 4 - Chaves primárias e únicas");
      w.LblStatus->setText("Tabela GPARAMETROS");
      w.vErrors->setText("3 errors");
      w.ProgressUpdate->setValue(40);
      w.ProgressBar1->setValue(70);
      w.Animate1->inicia();
    }
    Grava(&w, nomes[i]);
    // The second tab of Step2 is captured separately, then the first tab is restored before moving
    // on.
    if (w.PageControl->currentWidget() == w.Step2) {
      w.PageControl1->setCurrentIndex(1);
      Grava(&w, "Step2-SelecionarBase");
      w.PageControl1->setCurrentIndex(0);
    }
  }
  // The animation is stopped before the dialogs are captured.
  w.Animate1->para();

  w.frmUsuarios->Preenche("Existem 2 conexões ativas neste banco.",
                          {{"MARIA", "CAIXA-01"}, {"JOAO", "ESCRITORIO-SERVIDOR"}});
  Grava(w.frmUsuarios, "TfrmUsuarios");
  w.frmUsuarios->hide();

  w.frmVersao->Define("14.09.01");
  Grava(w.frmVersao, "TfrmVersao");
  w.frmVersao->hide();

  {
    // The box lives only inside this block, so it is destroyed before the error report is built.
    QMessageBox caixa(QMessageBox::Question, QApplication::applicationName(), "Confirma sair do ZYL atualizador ?",
                      QMessageBox::Yes | QMessageBox::No, &w);
    Grava(&caixa, "Pergunta");
  }

  zyl::app::InfoExcecao e;
  w.btnIniciarAtualizacao->setFocus();
  // A real throw is needed so that ExcecaoAtual has an active exception to describe.
  try {
    throw std::runtime_error("Não foi possível conectar ao banco de dados SRV01:D:\\ZYL\\DADOS\\ZYL.GDB");
  } catch (...) {
    e = zyl::app::ExcecaoAtual();
  }
  zyl::app::TfrmExceptionDialog d(e, &w);
  Grava(&d, "TfrmExceptionDialog");
  // The report is completed before the details are shown, so the second picture includes the full
  // technical text.
  d.CompletaRelatorio();
  d.AlternaDetalhes();
  Grava(&d, "TfrmExceptionDialog-Detalhes");
  return 0;
}
