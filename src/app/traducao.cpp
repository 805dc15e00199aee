/*
 * Loads Qt's own pt_BR translation from Qt's translations directory and installs it when found;
 * otherwise the translator is deleted. Its parent is the application, which keeps it alive.
 */
#include "app/traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zyl::app {

void InstalaTraducao(QCoreApplication& app) {
  auto* t = new QTranslator(&app);
  if (t->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(t);
  else
    delete t;
}

}  // namespace zyl::app
