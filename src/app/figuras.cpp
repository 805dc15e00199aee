/*
 * Three painted widgets for the wizard pages. FiguraLateral draws a blue gradient with three
 * stacked discs, the word "ZYL" and an optional wrapped caption. FaixaCabecalho lays out a bold
 * title label over an indented, wrapping text label on a white background. Animacao lights one of
 * eight blocks in turn on a 120 ms timer; inicia and para start and stop it, and nothing is drawn
 * while it is stopped.
 */
#include "app/figuras.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace zyl::app {

FiguraLateral::FiguraLateral(const QString& legenda, QWidget* pai) : QWidget(pai), legenda_(legenda) {
  setFixedWidth(150);
  setMinimumHeight(200);
}

void FiguraLateral::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Vertical gradient, dark blue at the top to lighter blue at the bottom.
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(0, 51, 128));
  g.setColorAt(1, QColor(70, 140, 220));
  p.fillRect(rect(), g);

  // A stack of three discs: a database.
  const int l = width() / 2, w = 70, h = 22;
  p.setPen(QPen(Qt::white, 2));
  for (int i = 0; i < 3; ++i) {
    // Discs 22 pixels high and 4 apart, starting at one third of the height; alpha 60, 100, 140
    // makes the lower discs more opaque.
    const int y = height() / 3 + i * (h + 4);
    p.setBrush(QColor(255, 255, 255, 60 + 40 * i));
    p.drawEllipse(QRect(l - w / 2, y, w, h));
  }
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 2.2);
  p.setFont(f);
  // "ZYL" goes in the band from 16 pixels down to one third of the height, above the discs.
  p.drawText(QRect(0, 16, width(), height() / 3 - 16), Qt::AlignHCenter | Qt::AlignTop, "ZYL");
  if (!legenda_.isEmpty()) {
    QFont fl = font();
    fl.setBold(true);
    p.setFont(fl);
    // Caption at the bottom, inset 6 pixels at the sides and 16 from the bottom, wrapped to the
    // 150-pixel width.
    p.drawText(rect().adjusted(6, 0, -6, -16), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, legenda_);
  }
}

FaixaCabecalho::FaixaCabecalho(const QString& t, const QString& x, QWidget* pai) : QWidget(pai) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  // The labels are public members, so pages can change the title and text after construction.
  titulo = new QLabel(t, this);
  QFont f = titulo->font();
  f.setBold(true);
  titulo->setFont(f);
  texto = new QLabel(x, this);
  texto->setWordWrap(true);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(titulo);
  auto* recuo = new QHBoxLayout;
  recuo->addSpacing(16);
  recuo->addWidget(texto, 1);
  col->addLayout(recuo);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(10, 6, 10, 6);
  l->addLayout(col, 1);
}

Animacao::Animacao(QWidget* pai) : QWidget(pai) {
  timer_.setInterval(120);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Eight frames at 120 ms: one sweep of the lit block takes about 0.96 s.
    quadro_ = (quadro_ + 1) % 8;
    update();
  });
}

void Animacao::inicia() { timer_.start(); }

void Animacao::para() {
  timer_.stop();
  // Repaint after stopping so paintEvent, seeing the timer inactive, leaves the area blank.
  update();
}

void Animacao::paintEvent(QPaintEvent*) {
  if (!timer_.isActive()) return;
  QPainter p(this);
  // At the size hint of 80x16: lado = min(16, 80/8) - 2 = 8, blocks at x = 0, 10, ..., 70 and y =
  // (16 - 8) / 2 = 4.
  const int n = 8, lado = qMin(height(), width() / n) - 2;
  for (int i = 0; i < n; ++i) {
    const bool acesa = (i == quadro_);
    p.fillRect(QRect(i * (lado + 2), (height() - lado) / 2, lado, lado),
               acesa ? QColor(0, 102, 204) : QColor(190, 205, 225));
  }
}

}  // namespace zyl::app
