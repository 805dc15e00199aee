// The work of the update page (update run, backup, reference preparation) on
// a worker thread, and closing the window.
#include <QCloseEvent>
#include <QThread>
#include <memory>

#include "app/excecoes.h"
#include "app/frm_main.h"
#include "run/atualizacao.h"

namespace zyl::app {

namespace {
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

void TfrmMain::Executa(std::function<void()> trabalho, std::function<void()> fim) {
  // The button bar and the start button stay disabled while the work goes
  // on, and so does everything that would start other work beside it.
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonBar, btnIniciarAtualizacao, btnCopia, btnCriaDolar,
                                                    btnSelecionarLog, eLogFilename, PageControl1})
    w->setEnabled(false);
  servicos_.eLogFilename = S(eLogFilename->text());
  erroTrabalho_.reset();
  fimTrabalho_ = std::move(fim);
  Animate1->inicia();
  trabalho_ = QThread::create([this, trabalho = std::move(trabalho)] {
    try {
      trabalho();
    } catch (...) {
      // Read by FimTrabalho after the thread has ended.
      erroTrabalho_ = ExcecaoAtual("Atualização");
    }
  });
  trabalho_->setObjectName("Atualização");
  connect(trabalho_, &QThread::finished, this, &TfrmMain::FimTrabalho, Qt::QueuedConnection);
  trabalho_->start();
}

void TfrmMain::FimTrabalho() {
  if (!trabalho_) return;
  trabalho_->wait();
  delete trabalho_;
  trabalho_ = nullptr;
  tela_.Aplica();
  Animate1->para();
  lblAguardando->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonBar, btnIniciarAtualizacao, btnCopia, btnCriaDolar,
                                                    btnSelecionarLog, eLogFilename, PageControl1})
    w->setEnabled(true);
  auto fim = std::move(fimTrabalho_);
  fimTrabalho_ = nullptr;
  if (fim) fim();
  if (erroTrabalho_) {
    InfoExcecao e = *erroTrabalho_;
    erroTrabalho_.reset();
    if (e.controles.empty()) e.controles = ControlesAtivos();
    MostraExcecao(e);
  }
  emit trabalhoTerminado();
  if (fecharAoTerminar_) close();
}

void TfrmMain::ErroDoTrabalho() {
  // On the worker thread, so that the report shows its stack and identifier.
  erroTrabalho_ = ErroComMensagem("zyl::run::Atualizacao", atualizacao_->erro(), "Atualização");
}

void TfrmMain::btnIniciarAtualizacaoClick() {
  if (executando()) return;
  const auto bases = BasesSelecionadas();
  if (bases.empty()) {
    Informa("Nenhuma base de dados foi escolhida.");
    return;
  }
  run::OpcoesAtualizacao o;
  o.CHE_COPIA = CHE_COPIA->isChecked();
  o.CHERECRIAINDICES = CHERECRIAINDICES->isChecked();
  o.CHEDIF = CHEDIF->isChecked();
  o.CHEVERCONN = CHEVERCONN->isChecked();
  o.chkExcluirDollar = chkExcluirDollar->isChecked();
  auto fim = std::make_shared<run::FimAtualizacao>(run::FimAtualizacao::NaoConfirmada);
  Executa(
      [this, bases, o, fim] {
        *fim = atualizacao_->Executa(bases, o);
        if (*fim == run::FimAtualizacao::Erro) ErroDoTrabalho();
      },
      [this, fim] {
        if (*fim == run::FimAtualizacao::ParadaAntecipada) EncerraPrograma();
      });
}

void TfrmMain::btnCopiaClick() {
  if (executando()) return;
  const support::BaseSelecionada base = BaseAtual();
  Executa([this, base] { atualizacao_->Backup(base); }, {});
}

void TfrmMain::btnCriaDolarClick() {
  if (executando()) return;
  const support::BaseSelecionada base = BaseAtual();
  Executa(
      [this, base] {
        if (atualizacao_->CriaReferencia(base) == run::FimAtualizacao::Erro) ErroDoTrabalho();
      },
      {});
}

void TfrmMain::GravaLogAntesDoRelatorio() {
  // While a run works, the log belongs to it (it saves it itself).
  if (executando() || servicos_.MemoLog.empty()) return;
  servicos_.eLogFilename = S(eLogFilename->text());
  servicos_.GravaLog();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  if (executando()) {
    // A base is never left half-done: the window closes when the run ends.
    if (fecharAoTerminar_ ||
        Pergunta("Há uma atualização em andamento. O programa será encerrado quando ela terminar.\n"
                 "Confirma sair do ZYL atualizador ?",
                 false)) {
      fecharAoTerminar_ = true;
      LblStatus->setText("Encerrando ao final da atualização...");
    }
    e->ignore();
    return;
  }
  // The log is saved when it holds something (an empty log is not written
  // over an earlier run's file).
  try {
    if (!servicos_.MemoLog.empty()) {
      servicos_.eLogFilename = S(eLogFilename->text());
      servicos_.GravaLog();
    }
  } catch (...) {
    MostraExcecao(ExcecaoAtual());
  }
  e->accept();
}

}  // namespace zyl::app
