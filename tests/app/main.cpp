// Test program of the wizard: GoogleTest with the application object on Qt's
// offscreen platform (no display needed).
#include <gtest/gtest.h>

#include <QApplication>

#include "app/excecoes.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  zyl::app::Aplicacao app(argc, argv);
  QApplication::setApplicationName("ZYL Atualizador");
  return RUN_ALL_TESTS();
}
