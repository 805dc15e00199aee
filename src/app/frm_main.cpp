/*
 * Runs the main window's wizard. The constructor builds the pages, fixes the window size, creates
 * the dialogs and connects every button and selection change to its handler, then runs start-up.
 * Start-up reads the INI options and the base catalogue but does not show their failures: it keeps
 * them for MostraAvisosDeInicio to show once the window is up. The chosen base comes either from
 * the catalogue grid or from the typed fields, depending on the inner tab. PageControlChange
 * recomputes the connection text and the bar buttons after every page, tab or row change, and the
 * program ends through the fimPrograma signal.
 */
#include "app/frm_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <algorithm>

#include "app/caminho_base.h"
#include "app/excecoes.h"
#include "app/visualizador.h"
#include "run/atualizacao.h"
#include "support/utils.h"

namespace zyl::app {

namespace {
// Q and S convert between QString and std::string, because the support and run layers work with
// std::string.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

TfrmMain::TfrmMain(const QStringList& argumentos, QWidget* pai)
    : QWidget(pai), tela_(*this), servicos_(tela_) {
  setObjectName("frmMain");
  setWindowTitle("Atualizador de Base de Dados ZYL");
  // No buttons in the title bar: the wizard is left through its own buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // CriaPaginas must come first: sizeHint, the connections and FormCreate all use the widget
  // pointers it fills in.
  CriaPaginas();
  // The size of the pages with the default fonts, never below the classic
  // 501 x 353; then fixed.
  setFixedSize(sizeHint().expandedTo(QSize(501, 353)));

  // screen() may return null, and then the window stays where it was placed.
  if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());

  frmUsuarios = new TfrmUsuarios(this);
  frmVersao = new TfrmVersao(this);

  // The default launcher starts the program detached, so the window neither waits for it nor owns
  // it; AbreLog calls it through this member.
  iniciaProcesso = [](const QString& programa, const QStringList& args) {
    return QProcess::startDetached(programa, args);
  };

  connect(btnNext, &QPushButton::clicked, this, &TfrmMain::btnNextClick);
  connect(btnBack, &QPushButton::clicked, this, &TfrmMain::btnBackClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
  connect(btnSelBase, &QPushButton::clicked, this, &TfrmMain::btnSelBaseClick);
  connect(btnSelecionarLog, &QPushButton::clicked, this, &TfrmMain::btnSelecionarLogClick);
  connect(btnIniciarAtualizacao, &QPushButton::clicked, this, &TfrmMain::btnIniciarAtualizacaoClick);
  connect(btnCopia, &QPushButton::clicked, this, &TfrmMain::btnCopiaClick);
  connect(btnCriaDolar, &QPushButton::clicked, this, &TfrmMain::btnCriaDolarClick);
  // A tab change and a change of the current row both change what BaseAtual returns, so both
  // refresh Step3Base.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { PageControlChange(); });

  // The destructor registers an empty function here, so the registered handler never outlives this
  // window.
  AntesDoRelatorio([this] { GravaLogAntesDoRelatorio(); });
  // FormCreate runs last because it fills widgets, builds atualizacao_ and ends with
  // PageControlChange, which needs all of the pages.
  FormCreate(argumentos);
}

TfrmMain::~TfrmMain() {
  AntesDoRelatorio({});
  if (trabalho_) {
    // Only reached when the program ends with a run still working (the
    // window never closes during one): let it finish its base.
    trabalho_->wait();
  }
}

void TfrmMain::FormCreate(const QStringList& argumentos) {
  // This machine's architecture stands for the Windows one of the label.
  lblWow->setText(QSysInfo::currentCpuArchitecture().contains("64") ? "Windows 64 Bits" : "Windows 32 Bits");

  // LeConfiguracao collects its warnings in avisosIni_ instead of showing them, because the window
  // is not visible yet.
  arquivoIni_ = support::JuntaCaminho(support::WinDir(), support::kArquivoIni);
  cfg_ = support::LeConfiguracao(arquivoIni_, &avisosIni_);
  CHE_COPIA->setChecked(cfg_.copiaAutomatica);
  vLinux = cfg_.servidorLinux;
  // atualizacao_ is built only after cfg_ has been read, because it receives that configuration.
  atualizacao_ = std::make_unique<run::Atualizacao>(servicos_, arquivoIni_, cfg_);

  try {
    catalogo_ = support::CarregaCatalogo(support::JuntaCaminho(support::WinDir(), support::kArquivoCatalogo));
  } catch (const std::exception& e) {
    // On a load failure catalogo_ stays empty, so the grid is filled with no rows and the message
    // waits for MostraAvisosDeInicio.
    erroCatalogo_ = e.what();
  }
  PreencheCatalogo();

  vErrors->clear();
  LblStatus->clear();
  vUpdateProg->clear();
  // The default log sits next to the executable, and servicos_ gets the same name.
  const QString log = QCoreApplication::applicationDirPath() + "/Atualiza.txt";
  eLogFilename->setText(log);
  servicos_.eLogFilename = S(log);

  const auto& args = argumentos;
  // The scan starts after args[0], the program name. The min keeps an empty list safe, because
  // begin()+0 equals end(). Example: {"zyl.exe","CRIA"} checks only "CRIA", which matches, so the
  // button is shown.
  const bool cria = std::any_of(args.begin() + std::min<qsizetype>(1, args.size()), args.end(),
                                [](const QString& a) { return a.compare("cria", Qt::CaseInsensitive) == 0; });
  btnCriaDolar->setVisible(cria);

  PageControl->setCurrentIndex(0);
  PageControlChange();
}

void TfrmMain::MostraAvisosDeInicio() {
  if (!avisosIni_.empty()) {
    QString t;
    for (auto& a : avisosIni_) t += Q(a) + "\n";
    Informa(t.trimmed());
  }
  if (!erroCatalogo_.empty()) MostraExcecao(ErroComMensagem("zyl::support::ErroCatalogo", erroCatalogo_));
}

void TfrmMain::PreencheCatalogo() {
  DBGrid1->setRowCount(static_cast<int>(catalogo_.size()));
  for (int i = 0; i < static_cast<int>(catalogo_.size()); ++i) {
    const auto& r = catalogo_[i];
    DBGrid1->setItem(i, 0, new QTableWidgetItem(Q(r.Descricao)));
    DBGrid1->setItem(i, 1, new QTableWidgetItem(Q(r.Servidor)));
    DBGrid1->setItem(i, 2, new QTableWidgetItem(Q(r.CAMINHO)));
  }
  // The first record is the current one; nothing is selected yet.
  if (!catalogo_.empty())
    DBGrid1->selectionModel()->setCurrentIndex(DBGrid1->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

support::BaseSelecionada TfrmMain::BaseAtual() const {
  support::BaseSelecionada b;
  b.usaCatalogo = PageControl1->currentIndex() == 0;
  if (b.usaCatalogo) {
    // Row 0 is used when there is no current index. The range check leaves registro at its default
    // when the catalogue is empty.
    const int linha = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    if (linha >= 0 && linha < static_cast<int>(catalogo_.size())) b.registro = catalogo_[linha];
  } else {
    b.EDCAMINHO = S(EDCAMINHO->text());
    b.EDSERVIDOR = S(EDSERVIDOR->text());
    b.EdUserName = S(EdUserName->text());
    b.edPassword = S(edPassword->text());
  }
  return b;
}

std::vector<support::BaseSelecionada> TfrmMain::BasesSelecionadas() {
  // The typed-base tab always gives exactly one base.
  if (PageControl1->currentIndex() != 0) return {BaseAtual()};
  std::vector<int> linhas;
  for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows()) linhas.push_back(i.row());
  if (linhas.empty() && DBGrid1->currentIndex().isValid()) {
    // The fallback row is also selected, so the grid shows which base the run takes.
    DBGrid1->selectRow(DBGrid1->currentIndex().row());
    linhas.push_back(DBGrid1->currentIndex().row());
  }
  // Sorting gives catalogue order whatever order the rows were clicked in; rows outside the
  // catalogue are skipped below.
  std::sort(linhas.begin(), linhas.end());
  std::vector<support::BaseSelecionada> r;
  for (int l : linhas) {
    if (l < 0 || l >= static_cast<int>(catalogo_.size())) continue;
    support::BaseSelecionada b;
    b.registro = catalogo_[l];
    r.push_back(b);
  }
  return r;
}

void TfrmMain::PageControlChange() {
  const QString base = Q(support::GetConexao(BaseAtual(), ""));
  Step3Base->setText(base);
  Step3Base->setToolTip(base);
  const int i = PageControl->currentIndex();
  btnBack->setEnabled(i > 0);
  btnNext->setEnabled(true);
  // Cancel is disabled on the last page (Finish), where Next ends the program instead.
  // btnNextClick disables Next separately on Step3.
  btnCancel->setEnabled(i < PageControl->count() - 1);
  btnNext->setText(PageControl->currentWidget() == Finish ? "&Concluir" : "&Avançar");
}

void TfrmMain::btnNextClick() {
  // On the last page Next opens the log (if that option is checked) and then asks to end the
  // program.
  if (PageControl->currentWidget() == Finish) {
    if (vVisualizarLog->isChecked()) AbreLog();
    EncerraPrograma();
    return;
  }
  PageControl->setCurrentIndex(PageControl->currentIndex() + 1);
  PageControlChange();
  // From the update page the wizard goes on only through the update run.
  if (PageControl->currentWidget() == Step3) btnNext->setEnabled(false);
}

void TfrmMain::btnBackClick() {
  if (PageControl->currentIndex() == 0) return;
  PageControl->setCurrentIndex(PageControl->currentIndex() - 1);
  PageControlChange();
}

void TfrmMain::btnCancelClick() {
  if (Pergunta("Confirma sair do ZYL atualizador ?", true)) EncerraPrograma();
}

void TfrmMain::EncerraPrograma() { emit fimPrograma(); }

void TfrmMain::AbreLog() {
  // The viewer program and its arguments are derived from the VISUAL and EDITOR variables and the
  // log path.
  const ComandoVisualizador c =
      ComandoParaLog(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), eLogFilename->text());
  if (!iniciaProcesso(c.programa, c.argumentos))
    Informa(QString("Não foi possível abrir o arquivo de log %1 com o programa %2.").arg(eLogFilename->text(), c.programa));
}

void TfrmMain::btnSelBaseClick() {
  // FiltroQt takes the filter in the pipe-separated description|patterns form written here.
  const QString arquivo = QFileDialog::getOpenFileName(
      this, QString(), QString(), FiltroQt("Firebird Database (*.GDB,*.FDB)|*.GDB;*.FDB|Todos os arquivos (*.*)|*.*"));
  if (arquivo.isEmpty()) return;
  // The chosen file is split into the server field and the path field of the typed tab.
  const BaseEscolhida b = SeparaCaminhoBase(S(arquivo));
  EDSERVIDOR->setText(Q(b.servidor));
  EDCAMINHO->setText(Q(b.caminho));
  PageControlChange();
}

void TfrmMain::btnSelecionarLogClick() {
  QFileDialog d(this, "Arquivo de Log", QString(), "txt files (*.txt)");
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix("txt");
  // Setting DontConfirmOverwrite to false makes the dialog ask before an existing file is
  // replaced.
  d.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!eLogFilename->text().isEmpty()) d.selectFile(eLogFilename->text());
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  // Only the field changes here. servicos_.eLogFilename is copied from it when work starts and
  // when the log is saved.
  eLogFilename->setText(d.selectedFiles().first());
}

bool TfrmMain::Pergunta(const QString& mensagem, bool padraoSim) {
  // padraoSim picks the default button. The result is true only for Yes, so No or closing the box
  // both count as a refusal.
  return QMessageBox::question(this, QCoreApplication::applicationName(), mensagem,
                               QMessageBox::Yes | QMessageBox::No,
                               padraoSim ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

void TfrmMain::Informa(const QString& mensagem) {
  QMessageBox::information(this, QCoreApplication::applicationName(), mensagem, QMessageBox::Ok);
}

void TfrmMain::keyPressEvent(QKeyEvent* e) {
  // Enter that no control used presses the default button.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    // While work runs, ButtonBar is disabled, so Enter is consumed without pressing anything.
    if (btnNext->isEnabled() && ButtonBar->isEnabled()) btnNext->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zyl::app
