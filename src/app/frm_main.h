#pragma once
// The main window: a six-page wizard that leads from the welcome page to the
// choice of the database, the update page and the last page. The update run
// works on a thread of its own and reaches the window through `TelaJanela`.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/figuras.h"
#include "app/frm_usuarios.h"
#include "app/frm_versao.h"
#include "app/relatorio.h"
#include "app/tela_janela.h"
#include "run/servicos.h"
#include "support/catalogo.h"
#include "support/config.h"
#include "support/selecao.h"

class QThread;

namespace zyl::run {
class Atualizacao;
}

namespace zyl::app {

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  // `argumentos`: the command line (the argument "cria", in any case, shows
  // the reference preparation button).
  explicit TfrmMain(const QStringList& argumentos, QWidget* pai = nullptr);
  ~TfrmMain() override;

  // Start-up: options from ZYL.INI, the base catalogue, the status texts, the
  // log file name, the first page.
  void FormCreate(const QStringList& argumentos);
  // What start-up could not do quietly, once the window is up: warnings about
  // ZYL.INI (an information box) and a catalogue that could not be loaded
  // (the error report).
  void MostraAvisosDeInicio();

  // The chosen base: the current catalogue row or the typed fields, as the
  // inner tab decides.
  support::BaseSelecionada BaseAtual() const;
  // The bases of a run: the selected catalogue rows in catalogue order (the
  // current row when none is selected), or the typed base.
  std::vector<support::BaseSelecionada> BasesSelecionadas();

  // Handlers of the wizard.
  void PageControlChange();
  void btnNextClick();
  void btnBackClick();
  void btnCancelClick();
  void btnSelBaseClick();
  void btnSelecionarLogClick();
  void btnIniciarAtualizacaoClick();
  void btnCopiaClick();
  void btnCriaDolarClick();

  // A run (or backup, or reference preparation) is working.
  bool executando() const { return trabalho_ != nullptr; }

  // Message boxes of the window (yes/no question; information with OK).
  bool Pergunta(const QString& mensagem, bool padraoSim = true);
  void Informa(const QString& mensagem);

  // The run services shared with the update run (log, counters, screen state).
  run::Servicos& servicos() { return servicos_; }
  const support::Configuracao& configuracao() const { return cfg_; }
  const std::string& erroCatalogo() const { return erroCatalogo_; }
  const std::vector<support::RegistroBase>& catalogo() const { return catalogo_; }

  // Starts a program without a shell; true when it started. Replaceable.
  std::function<bool(const QString& programa, const QStringList& argumentos)> iniciaProcesso;

  // Dialogs created with the window and living as long as it.
  TfrmUsuarios* frmUsuarios;
  TfrmVersao* frmVersao;

  // Components.
  QStackedWidget* PageControl;
  QWidget *Step0, *Portabilidade, *Step1, *Step2, *Step3, *Finish;
  QTabWidget* PageControl1;
  QTableWidget* DBGrid1;
  QLineEdit *EDCAMINHO, *EDSERVIDOR, *EdUserName, *edPassword;
  QPushButton* btnSelBase;
  QLabel* Step3Base;
  QLineEdit* eLogFilename;
  QPushButton* btnSelecionarLog;
  QGroupBox* grpOpcoes;
  QCheckBox *CHE_COPIA, *CHERECRIAINDICES, *CHEDIF, *CHEVERCONN, *chkExcluirDollar;
  QPushButton *btnIniciarAtualizacao, *btnCriaDolar, *btnCopia;
  Animacao* Animate1;
  QLabel *vErrors, *vUpdateProg, *LblStatus, *lblAguardando;
  QProgressBar *ProgressUpdate, *ProgressBar1;
  QCheckBox* vVisualizarLog;
  QWidget* ButtonBar;
  QLabel* lblWow;
  QPushButton *btnBack, *btnNext, *btnCancel;

 signals:
  // The wizard asks to end the program.
  void fimPrograma();
  // A run (or backup, or preparation) has ended and the buttons are back.
  void trabalhoTerminado();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class TelaJanela;
  void CriaPaginas();
  QWidget* CriaStep0();
  QWidget* CriaPortabilidade();
  QWidget* CriaStep1();
  QWidget* CriaStep2();
  QWidget* CriaStep3();
  QWidget* CriaFinish();
  QWidget* CriaBarraBotoes();
  void PreencheCatalogo();
  void AbreLog();
  void EncerraPrograma();
  void GravaLogAntesDoRelatorio();
  // Runs `trabalho` on the worker thread with the buttons disabled; `fim`
  // runs on this thread once it is over.
  void Executa(std::function<void()> trabalho, std::function<void()> fim);
  void FimTrabalho();
  // Notes the error that ended the update run or the preparation.
  void ErroDoTrabalho();

  TelaJanela tela_;
  run::Servicos servicos_;
  std::unique_ptr<run::Atualizacao> atualizacao_;
  std::string arquivoIni_;
  support::Configuracao cfg_;
  std::vector<std::string> avisosIni_;
  bool vLinux = false;
  std::vector<support::RegistroBase> catalogo_;
  std::string erroCatalogo_;
  QThread* trabalho_ = nullptr;
  std::function<void()> fimTrabalho_;
  std::optional<InfoExcecao> erroTrabalho_;
  bool fecharAoTerminar_ = false;
};

}  // namespace zyl::app
