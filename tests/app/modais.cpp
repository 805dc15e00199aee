/*
 * A helper type answers the modal dialogs of the tests in order, polling every 20 ms for the
 * active modal widget. Each newly seen dialog takes the next queued answer and its text is
 * recorded. Answers are built with `depois`, `caixa` and `arquivo` before the action that opens
 * the dialogs, and they are consumed front to back. `EsperaAte` spins the event loop so the
 * polling keeps running. `DirConfiguracao` writes the configuration files and points ZYL_WINDIR at
 * them.
 */
#include "modais.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>

#include "testsupport/fixtures.h"

namespace zyl::teste {

// The timer also fires inside the nested event loop of a dialog's exec(), so a dialog opened by a
// blocking `click()` is answered before that `click()` returns.
Modais::Modais() {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, [this] { verifica(); });
  timer_.start();
}

Modais::~Modais() { timer_.stop(); }

Modais& Modais::depois(std::function<void(QWidget*)> resposta) {
  respostas_.push_back(std::move(resposta));
  return *this;
}

Modais& Modais::caixa(QMessageBox::StandardButton botao) {
  return depois([this, botao](QWidget* w) {
    auto* m = qobject_cast<QMessageBox*>(w);
    // A dialog of another kind is recorded and closed so that the code under test is not left
    // waiting on it.
    if (!m) {
      textos.push_back("(não é uma caixa de mensagem: " + w->windowTitle().toStdString() + ")");
      w->close();
      return;
    }
    // If the box has no such button, nothing is clicked and the box stays open.
    if (auto* b = m->button(botao)) b->click();
  });
}

Modais& Modais::arquivo(const QString& arquivo) {
  return depois([arquivo](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d) {
      w->close();
      return;
    }
    if (arquivo.isEmpty()) {
      d->reject();
    } else {
      // As typed into the dialog's file name field.
      if (auto* campo = d->findChild<QLineEdit*>("fileNameEdit")) campo->setText(arquivo);
      else d->selectFile(arquivo);
      static_cast<QDialog*>(d)->accept();
    }
  });
}

void Modais::verifica() {
  QWidget* w = QApplication::activeModalWidget();
  // `ultimo_` keeps a dialog that is still open from taking a second answer on later ticks. With
  // no answers left, the dialog is left to the test.
  if (!w || w == ultimo_ || !w->isVisible() || respostas_.empty()) return;
  ultimo_ = w;
  if (auto* m = qobject_cast<QMessageBox*>(w)) textos.push_back(m->text().toStdString());
  else textos.push_back(w->windowTitle().toStdString());
  auto r = std::move(respostas_.front());
  respostas_.pop_front();
  // Answered from a fresh event, so a dialog that opens another one in its
  // answer is seen again.
  QTimer::singleShot(0, w, [this, w, r] {
    r(w);
    if (ultimo_ == w) ultimo_ = nullptr;
  });
}

bool EsperaAte(const std::function<bool()>& cond, int ms) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Objects released with deleteLater are destroyed during the wait as well.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return cond();
}

std::string DirConfiguracao(const std::string& ini, const std::vector<std::string>& linhas) {
  const std::string dir = DirTemp();
  if (!ini.empty()) std::ofstream(dir + "/ZYL.INI") << ini;
  std::ofstream c(dir + "/ZYLBASE.CDS");
  c << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
       "<FIELD attrname=\"Descricao\" fieldtype=\"string\" WIDTH=\"30\"/>\n"
       "<FIELD attrname=\"CAMINHO\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
       "<FIELD attrname=\"Servidor\" fieldtype=\"string\" WIDTH=\"30\"/>\n"
       "<FIELD attrname=\"BASEDADOS\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
       "<FIELD attrname=\"FBUSERNAME\" fieldtype=\"string\" WIDTH=\"50\"/>\n"
       "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
  for (auto& l : linhas) c << "<ROW " << l << "/>\n";
  c << "</ROWDATA></DATAPACKET>\n";
  // Each call creates a new directory and repoints ZYL_WINDIR at it, replacing any earlier value.
  setenv("ZYL_WINDIR", dir.c_str(), 1);
  return dir;
}

}  // namespace zyl::teste
