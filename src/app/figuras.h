#pragma once
// The simple pictures of the wizard: the tall picture of the first and last
// pages, the header band of the other pages and the animation of the update
// page.
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace zyl::app {

// Tall picture at the left of the welcome and end pages, with a caption
// ("Atualizador ZYL" on the welcome page).
class FiguraLateral : public QWidget {
  Q_OBJECT
 public:
  explicit FiguraLateral(const QString& legenda, QWidget* pai = nullptr);
  QString legenda() const { return legenda_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString legenda_;
};

// White band at the top of a page: a bold title over an indented text.
class FaixaCabecalho : public QWidget {
  Q_OBJECT
 public:
  FaixaCabecalho(const QString& titulo, const QString& texto, QWidget* pai = nullptr);
  QLabel* titulo;
  QLabel* texto;
};

// Moving blocks shown while a run works.
class Animacao : public QWidget {
  Q_OBJECT
 public:
  explicit Animacao(QWidget* pai = nullptr);
  void inicia();
  void para();
  bool ativa() const { return timer_.isActive(); }
  QSize sizeHint() const override { return {80, 16}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer timer_;
  int quadro_ = 0;
};

}  // namespace zyl::app
