// The ZYL database updater: the wizard.
#include <QTimer>

#include "app/excecoes.h"
#include "app/frm_main.h"
#include "app/traducao.h"

int main(int argc, char** argv) {
  zyl::app::Aplicacao app(argc, argv);
  QApplication::setApplicationName("ZYL Atualizador");
  zyl::app::InstalaTraducao(app);
  zyl::app::InstalaTerminate();
  try {
    zyl::app::TfrmMain frmMain(QApplication::arguments());
    // Ending the program through the wizard's buttons quits at once: the
    // close handler (which saves the log) does not run.
    QObject::connect(&frmMain, &zyl::app::TfrmMain::fimPrograma, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    frmMain.show();
    QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.MostraAvisosDeInicio(); });
    return QApplication::exec();
  } catch (...) {
    zyl::app::MostraExcecao(zyl::app::ExcecaoAtual());
    return 1;
  }
}
