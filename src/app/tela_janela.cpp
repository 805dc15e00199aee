/*
 * Lets the run's worker thread drive the wizard window. Text and bar setters store only the latest
 * value of each item in a mutex-guarded Pendente, and schedule one queued Aplica for a burst of
 * changes. Aplica runs on the window thread, takes the pending values and writes them to the
 * widgets. Questions and dialogs go through NaJanela: it runs the call directly on the window
 * thread, or blocks the worker with a blocking queued call until the window has run it and
 * returned the result.
 */
#include "app/tela_janela.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include "app/frm_main.h"

namespace zyl::app {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A maximum of 0 or less becomes 1 and the position is clamped into range: maximo 0, posicao 5
// show as 1 of 1.
void MostraBarra(QProgressBar* p, const run::Barra& b) {
  p->setMaximum(b.maximo > 0 ? b.maximo : 1);
  p->setValue(qBound(0, b.posicao, p->maximum()));
  p->setVisible(b.visivel);
}
}  // namespace

template <class F>
auto TelaJanela::NaJanela(F f) -> decltype(f()) {
  using R = decltype(f());
  // A blocking queued call made from the window's own thread would deadlock, so that thread runs f
  // itself.
  if (QThread::currentThread() == j_.thread()) return f();
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(&j_, std::move(f), Qt::BlockingQueuedConnection);
  } else {
    // R must be default-constructible; the lambda fills it while the worker is blocked, so taking
    // r and f by reference is valid.
    R r{};
    QMetaObject::invokeMethod(&j_, [&r, &f] { r = f(); }, Qt::BlockingQueuedConnection);
    return r;
  }
}

void TelaJanela::Agenda() {
  // Called with m_ held.
  if (agendado_) return;
  agendado_ = true;
  QMetaObject::invokeMethod(&j_, [this] { Aplica(); }, Qt::QueuedConnection);
}

void TelaJanela::Aplica() {
  Pendente p;
  {
    std::lock_guard g(m_);
    // The pending set is taken under the lock and reset, and agendado_ is cleared so the next
    // change schedules a new Aplica. The widgets are then updated outside the lock, so workers
    // never wait on widget work.
    p = std::move(p_);
    p_ = {};
    agendado_ = false;
  }
  if (p.cabecalho) j_.vUpdateProg->setText(Q(*p.cabecalho));
  if (p.status) j_.LblStatus->setText(Q(*p.status));
  if (p.erros) j_.vErrors->setText(Q(*p.erros));
  if (p.aguardando) {
    j_.lblAguardando->setText(Q(*p.aguardando));
    // An empty waiting text hides the label.
    j_.lblAguardando->setVisible(!p.aguardando->empty());
  }
  if (p.passos) MostraBarra(j_.ProgressUpdate, *p.passos);
  if (p.itens) MostraBarra(j_.ProgressBar1, *p.itens);
}

void TelaJanela::cabecalho(const std::string& texto) {
  std::lock_guard g(m_);
  p_.cabecalho = texto;
  Agenda();
}

void TelaJanela::status(const std::string& texto) {
  std::lock_guard g(m_);
  p_.status = texto;
  Agenda();
}

void TelaJanela::erros(const std::string& texto) {
  std::lock_guard g(m_);
  p_.erros = texto;
  Agenda();
}

void TelaJanela::barraPassos(const run::Barra& b) {
  std::lock_guard g(m_);
  p_.passos = b;
  Agenda();
}

void TelaJanela::barraItens(const run::Barra& b) {
  std::lock_guard g(m_);
  p_.itens = b;
  Agenda();
}

void TelaJanela::aguardando(const std::string& texto) {
  std::lock_guard g(m_);
  p_.aguardando = texto;
  Agenda();
}

void TelaJanela::processaMensagens() {
  // The window has its own thread free; only a call from it needs this.
  if (QThread::currentThread() == j_.thread()) {
    // Pending texts are applied before events are processed, so they show even when the queued
    // Aplica has not run yet.
    Aplica();
    QCoreApplication::processEvents();
  }
}

bool TelaJanela::pergunta(const std::string& mensagem, char padrao, const std::string&) {
  // The default answer is Yes only for 'S' or 's'; the third argument is not used.
  return NaJanela([&] { return j_.Pergunta(Q(mensagem), padrao == 'S' || padrao == 's'); });
}

void TelaJanela::informa(const std::string& mensagem) {
  NaJanela([&] { j_.Informa(Q(mensagem)); });
}

std::optional<std::string> TelaJanela::abreArquivo(const std::string& titulo, const std::string& diretorioInicial,
                                                   const std::string& arquivoInicial, const std::string& filtro) {
  return NaJanela([&]() -> std::optional<std::string> {
    QFileDialog d(&j_, Q(titulo), Q(diretorioInicial), FiltroQt(filtro));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    if (!arquivoInicial.empty()) d.selectFile(Q(arquivoInicial));
    // A cancelled dialog or one with no selected file gives no result.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first().toStdString();
  });
}

bool TelaJanela::usuariosConectados(const std::string& rotulo,
                                    const std::vector<std::pair<std::string, std::string>>& logins) {
  return NaJanela([&] { return j_.frmUsuarios->Mostra(rotulo, logins); });
}

std::optional<std::string> TelaJanela::versaoBase(const std::string& atual) {
  return NaJanela([&] { return j_.frmVersao->Mostra(atual); });
}

void TelaJanela::mostraFinal() {
  NaJanela([&] {
    // The last pending texts are applied before switching to the final page, so that page shows
    // them.
    Aplica();
    j_.PageControl->setCurrentWidget(j_.Finish);
    j_.PageControlChange();
  });
}

// "Bases (*.FDB)|*.FDB;*.GDB" becomes "Bases (*.FDB *.fdb *.GDB *.gdb)". The parenthesised part is
// dropped from the description, and each pattern with upper case is followed by its lower-case
// copy.
QString FiltroQt(const std::string& filtro) {
  const QStringList partes = Q(filtro).split('|');
  QStringList r;
  // Pieces are read in pairs; an odd final piece without patterns is ignored.
  for (int i = 0; i + 1 < partes.size(); i += 2) {
    QString descricao = partes[i].trimmed();
    // The description often repeats its patterns between parentheses.
    if (descricao.endsWith(')')) {
      const int p = descricao.lastIndexOf('(');
      // p > 0 keeps a description that is nothing but "(...)".
      if (p > 0) descricao = descricao.left(p).trimmed();
    }
    QStringList padroes;
    for (const QString& p : partes[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      if (t == "*.*" || t == "*") {
        // "*.*" or "*" replaces any patterns gathered so far with a single "*" and ends the list.
        padroes = QStringList{"*"};
        break;
      }
      padroes << t;
      if (t.toLower() != t) padroes << t.toLower();
    }
    r << QString("%1 (%2)").arg(descricao, padroes.join(' '));
  }
  return r.join(";;");
}

}  // namespace zyl::app
