#pragma once
// The program that opens the log file from the last page: $VISUAL, else
// $EDITOR (either may carry its own arguments), else the desktop's default
// (xdg-open). The log's path is always one argument of its own; no shell.
#include <QString>
#include <QStringList>

namespace zyl::app {

struct ComandoVisualizador {
  QString programa;
  QStringList argumentos;
};

ComandoVisualizador ComandoParaLog(const QString& visual, const QString& editor, const QString& arquivoLog);

}  // namespace zyl::app
