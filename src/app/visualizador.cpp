/*
 * Splits $VISUAL, then $EDITOR, as commands and uses the first that is not empty, else xdg-open.
 * Its first word is the program, and the log path is added as a last argument: "code --wait" runs
 * code with --wait and the log.
 */
#include "app/visualizador.h"

#include <QProcess>

namespace zyl::app {

ComandoVisualizador ComandoParaLog(const QString& visual, const QString& editor, const QString& arquivoLog) {
  QStringList partes;
  for (const QString& v : {visual, editor}) {
    partes = QProcess::splitCommand(v);
    if (!partes.isEmpty()) break;
  }
  if (partes.isEmpty()) partes = QStringList{"xdg-open"};
  ComandoVisualizador c;
  c.programa = partes.takeFirst();
  c.argumentos = partes;
  c.argumentos << arquivoLog;
  return c;
}

}  // namespace zyl::app
