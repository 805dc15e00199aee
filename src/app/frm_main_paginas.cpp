// The pages and the button bar of the main window.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "app/frm_main.h"

namespace zyl::app {

namespace {

// Builds a word-wrapped label. Bold and scale touch the font only when asked for; for example,
// escala 1.3 on a 9 pt font gives 11.7 pt.
QLabel* Texto(const QString& t, QWidget* pai, bool negrito = false, double escala = 1.0) {
  auto* l = new QLabel(t, pai);
  l->setWordWrap(true);
  if (negrito || escala != 1.0) {
    QFont f = l->font();
    f.setBold(negrito);
    if (escala != 1.0) f.setPointSizeF(f.pointSizeF() * escala);
    l->setFont(f);
  }
  return l;
}

// A label whose text may be long and changes at run time: it never widens
// the window; the whole text is also its tooltip.
QLabel* Status(QWidget* pai, const char* nome) {
  // Used for texts such as the base, the status and the progress lines that change while the
  // program runs.
  auto* l = new QLabel(pai);
  l->setObjectName(nome);
  // With the Ignored policy the layout disregards the text's width hint, so the label takes the
  // width its column gives and clips the rest.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A minimum of one text line keeps the row's height when the label is empty, so the layout does
  // not jump when text appears.
  l->setMinimumHeight(l->fontMetrics().height());
  return l;
}

QCheckBox* Opcao(const QString& texto, const QString& dica, bool marcada, QWidget* pai, const char* nome) {
  auto* c = new QCheckBox(texto, pai);
  c->setObjectName(nome);
  // An empty hint leaves the check box without a tooltip.
  if (!dica.isEmpty()) c->setToolTip(dica);
  c->setChecked(marcada);
  return c;
}

// Installs the layout on w with equal margins; the default of zero lets header bands reach the
// page edges.
QVBoxLayout* Coluna(QWidget* w, int margem = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(margem, margem, margem, margem);
  return l;
}

}  // namespace

// The welcome page: a side picture, and a text column that takes all of the spare width.
QWidget* TfrmMain::CriaStep0() {
  auto* p = new QWidget;
  p->setObjectName("Step0");
  auto* l = new QHBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new FiguraLateral("Atualizador ZYL", p));
  auto* c = new QVBoxLayout;
  c->setContentsMargins(12, 12, 12, 12);
  c->addWidget(Texto("Bem Vindo ao Atualizador de Base de Dados ZYL", p, true, 1.3));
  c->addSpacing(8);
  c->addWidget(Texto("Este programa atualiza sua base de dados para que ela fique compatível com a versão atual do "
                     "seu sistema.   Em caso de dúvida durante o processo de atualização, consulte o Administrador "
                     "de banco de dados.",
                     p));
  // The stretch pushes the closing instruction down to the bottom of the page.
  c->addStretch(1);
  c->addWidget(Texto("Para continuar com a atualização, clique em Avançar. Para sair do programa, clique em "
                     "Cancelar. ",
                     p));
  l->addLayout(c, 1);
  return p;
}

QWidget* TfrmMain::CriaPortabilidade() {
  auto* p = new QWidget;
  p->setObjectName("Portabilidade");
  auto* l = Coluna(p);
  l->addWidget(new FaixaCabecalho("AVISO IMPORTANTE", "Portabilidade", p));
  auto* linha = new QHBoxLayout;
  linha->setContentsMargins(16, 16, 16, 16);
  auto* icone = new QLabel(p);
  // The style's standard warning icon at 48 x 48, aligned to the top so it stays beside the first
  // line.
  icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  icone->setAlignment(Qt::AlignTop);
  linha->addWidget(icone);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(10);
  textos->addWidget(Texto("1. Não suportaremos mais o Windows 98 como SO para os produtos da ZYL", p));
  textos->addWidget(Texto("2. Instalar o Firebird Versão 2.1 no servidor e 1.5 nas estações", p));
  textos->addStretch(1);
  linha->addLayout(textos, 1);
  l->addLayout(linha, 1);
  return p;
}

// The precautions page: a read-only memo below the header band.
QWidget* TfrmMain::CriaStep1() {
  auto* p = new QWidget;
  p->setObjectName("Step1");
  auto* l = Coluna(p);
  l->addWidget(new FaixaCabecalho("ATENÇÃO:", "Você deve ter os seguintes cuidados ANTES DE EFETUAR A ATUALIZAÇÃO.", p));
  auto* memo = new QPlainTextEdit(p);
  memo->setObjectName("Memo1");
  memo->setReadOnly(true);
  memo->setPlainText(
      "É IMPORTANTE QUE TENHAM SIDO CRIADAS CÓPIAS DE SEGURANÇA DA BASE DE DADOS.\n"
      "\n"
      "OBSERVAÇÕES\n"
      "\n"
      "- Todos as estações deverão estar fora do SISTEMA ZYL para efetuar a Atualização.\n"
      "\n"
      "\n"
      "Qualquer dúvida, entre em contato com o Administrador de Banco de Dados.");
  auto* margem = new QVBoxLayout;
  margem->setContentsMargins(12, 10, 12, 10);
  margem->addWidget(memo);
  l->addLayout(margem, 1);
  return p;
}

QWidget* TfrmMain::CriaStep2() {
  auto* p = new QWidget;
  p->setObjectName("Step2");
  auto* l = Coluna(p);
  l->addWidget(new FaixaCabecalho("Conectando a Base de Dados",
                                  "Você deve escolher qual a base de dados que será atualizada.", p));
  PageControl1 = new QTabWidget(p);
  PageControl1->setObjectName("PageControl1");
  // The tabs sit at the bottom of the widget. Tab order matters: BaseAtual and BasesSelecionadas
  // treat index 0 as the catalogue and any other index as the typed fields.
  PageControl1->setTabPosition(QTabWidget::South);

  DBGrid1 = new QTableWidget(0, 3, PageControl1);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Descrição", "Servidor", "Caminho da Base"});
  // The grid is read-only and selects whole rows. Extended selection allows several rows, and
  // BasesSelecionadas runs each of them.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are one text line plus 6 pixels high.
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->setColumnWidth(0, 150);
  DBGrid1->setColumnWidth(1, 109);
  DBGrid1->setColumnWidth(2, 335);
  // The last column stretches so the path column fills whatever width remains.
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setMinimumHeight(120);
  PageControl1->addTab(DBGrid1, "Bases Configuradas");

  auto* aba = new QWidget(PageControl1);
  aba->setObjectName("TabSheet2");
  auto* g = new QGridLayout(aba);
  auto campo = [&](const char* nome) {
    auto* e = new QLineEdit(aba);
    e->setObjectName(nome);
    return e;
  };
  EDCAMINHO = campo("EDCAMINHO");
  EDSERVIDOR = campo("EDSERVIDOR");
  EdUserName = campo("EdUserName");
  edPassword = campo("edPassword");
  // The password field echoes masking characters instead of the text.
  edPassword->setEchoMode(QLineEdit::Password);
  btnSelBase = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), "", aba);
  btnSelBase->setObjectName("btnSelBase");
  btnSelBase->setToolTip("Selecionar Base de Dados");
  // An auto-default button becomes the default while it has focus, so Enter opens the file dialog
  // from there.
  btnSelBase->setAutoDefault(true);
  // The path spans the first two columns, with the browse button in the third. User and password
  // sit side by side, and the stretch on row 6 keeps the fields at the top.
  g->addWidget(new QLabel("Caminho da Base de Dados no servidor:", aba), 0, 0, 1, 3);
  g->addWidget(EDCAMINHO, 1, 0, 1, 2);
  g->addWidget(btnSelBase, 1, 2);
  g->addWidget(new QLabel("Nome do Servidor:", aba), 2, 0);
  g->addWidget(EDSERVIDOR, 3, 0);
  g->addWidget(new QLabel("Nome Usuário FB:", aba), 4, 0);
  g->addWidget(new QLabel("Senha FB:", aba), 4, 1);
  g->addWidget(EdUserName, 5, 0);
  g->addWidget(edPassword, 5, 1);
  g->setRowStretch(6, 1);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  PageControl1->addTab(aba, "Selecionar Base");

  auto* margem = new QVBoxLayout;
  margem->setContentsMargins(10, 8, 10, 8);
  margem->addWidget(PageControl1);
  l->addLayout(margem, 1);
  return p;
}

// The update page: the base and log rows, the options with their action buttons, then the error
// line and two labelled progress bars.
QWidget* TfrmMain::CriaStep3() {
  auto* p = new QWidget;
  p->setObjectName("Step3");
  auto* l = Coluna(p);
  l->addWidget(new FaixaCabecalho("Atualizando a Base de Dados",
                                  "Você deve definir o arquivo onde serão armazenadas as mensagens de erro ocorridas "
                                  "durante a atualização. Depois, clique em Iniciar Atualização",
                                  p));
  auto* corpo = new QVBoxLayout;
  corpo->setContentsMargins(10, 6, 10, 6);
  corpo->setSpacing(4);

  auto* g = new QGridLayout;
  g->addWidget(new QLabel("Base:", p), 0, 0);
  // Step3Base spans two columns; PageControlChange sets its text and tooltip.
  Step3Base = Status(p, "Step3Base");
  g->addWidget(Step3Base, 0, 1, 1, 2);
  g->addWidget(new QLabel("Arquivo de Log:", p), 1, 0);
  eLogFilename = new QLineEdit(p);
  eLogFilename->setObjectName("eLogFilename");
  g->addWidget(eLogFilename, 1, 1);
  btnSelecionarLog = new QPushButton("...", p);
  btnSelecionarLog->setObjectName("btnSelecionarLog");
  // Just wide enough for "..." plus 24 pixels of padding.
  btnSelecionarLog->setFixedWidth(btnSelecionarLog->fontMetrics().horizontalAdvance("...") + 24);
  btnSelecionarLog->setAutoDefault(true);
  g->addWidget(btnSelecionarLog, 1, 2);
  g->setColumnStretch(1, 1);
  corpo->addLayout(g);

  auto* meio = new QHBoxLayout;
  grpOpcoes = new QGroupBox("Opções", p);
  grpOpcoes->setObjectName("grpOpcoes");
  // Backup, connection check and removal of $ZYL.FDB start checked; recreating indices and
  // difference-only start unchecked. FormCreate then sets CHE_COPIA from the configuration.
  CHE_COPIA = Opcao("Efetuar Backup automático", "", true, grpOpcoes, "CHE_COPIA");
  CHERECRIAINDICES = Opcao("Recriar Índices Secundários", "Recriar índices secundários", false, grpOpcoes,
                           "CHERECRIAINDICES");
  CHEDIF = Opcao("Apenas verificar Diferença", "Gerar apenas Arquivo de Diferença entre Bases", false, grpOpcoes,
                 "CHEDIF");
  CHEVERCONN = Opcao("Verificar conexões Ativas Firebird", "", true, grpOpcoes, "CHEVERCONN");
  chkExcluirDollar = Opcao("Excluir $ZYL.FDB após atualizar", "Excluir $ZYL.FDB após executar a atualização", true,
                           grpOpcoes, "chkExcluirDollar");
  // The options are placed in two columns, three in the first and two in the second.
  auto* og = new QGridLayout(grpOpcoes);
  og->setVerticalSpacing(2);
  og->addWidget(CHE_COPIA, 0, 0);
  og->addWidget(CHERECRIAINDICES, 1, 0);
  og->addWidget(CHEDIF, 2, 0);
  og->addWidget(CHEVERCONN, 0, 1);
  og->addWidget(chkExcluirDollar, 1, 1);
  meio->addWidget(grpOpcoes, 1);

  auto* acoes = new QVBoxLayout;
  auto botao = [&](const QString& t, const char* nome) {
    auto* b = new QPushButton(t, p);
    b->setObjectName(nome);
    b->setAutoDefault(true);
    acoes->addWidget(b);
    return b;
  };
  btnIniciarAtualizacao = botao("&Iniciar Atualização", "btnIniciarAtualizacao");
  // FormCreate hides this button unless "cria" was given on the command line.
  btnCriaDolar = botao("Criar $ZYL.GDB", "btnCriaDolar");
  btnCopia = botao("&Backup", "btnCopia");
  acoes->addStretch(1);
  meio->addLayout(acoes);
  corpo->addLayout(meio);

  auto* linhaErros = new QHBoxLayout;
  // Executa starts this animation and FimTrabalho stops it.
  Animate1 = new Animacao(p);
  Animate1->setObjectName("Animate1");
  linhaErros->addWidget(Animate1);
  lblAguardando = Status(p, "lblAguardando");
  // Starts hidden; FimTrabalho hides it again when work ends.
  lblAguardando->hide();
  linhaErros->addWidget(lblAguardando, 1);
  vErrors = new QLabel(p);
  vErrors->setObjectName("vErrors");
  vErrors->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The error count is drawn in red through the palette's text colour.
  QPalette vermelho = vErrors->palette();
  vermelho.setColor(QPalette::WindowText, Qt::red);
  vErrors->setPalette(vermelho);
  // The minimum width fits "99999 errors", so a growing count does not reflow the row.
  vErrors->setMinimumWidth(vErrors->fontMetrics().horizontalAdvance("99999 errors"));
  linhaErros->addWidget(vErrors);
  corpo->addLayout(linhaErros);

  vUpdateProg = Status(p, "vUpdateProg");
  ProgressUpdate = new QProgressBar(p);
  ProgressUpdate->setObjectName("ProgressUpdate");
  LblStatus = Status(p, "LblStatus");
  ProgressBar1 = new QProgressBar(p);
  ProgressBar1->setObjectName("ProgressBar1");
  for (auto* b : {ProgressUpdate, ProgressBar1}) {
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    // Both bars run from 0 to 100 with no text, and are as high as the font minus 2 but never
    // below 12 pixels.
    b->setFixedHeight(qMax(12, fontMetrics().height() - 2));
  }
  // Each label sits directly above its bar: vUpdateProg over ProgressUpdate, LblStatus over
  // ProgressBar1.
  corpo->addWidget(vUpdateProg);
  corpo->addWidget(ProgressUpdate);
  corpo->addWidget(LblStatus);
  corpo->addWidget(ProgressBar1);
  l->addLayout(corpo, 1);
  return p;
}

QWidget* TfrmMain::CriaFinish() {
  auto* p = new QWidget;
  p->setObjectName("Finish");
  auto* l = new QHBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  // The last page reuses the side picture with an empty title.
  l->addWidget(new FiguraLateral("", p));
  auto* c = new QVBoxLayout;
  c->setContentsMargins(12, 12, 12, 12);
  c->addWidget(Texto("Finalizada a Atualização da Base de Dados do ZYL", p, true, 1.3));
  c->addStretch(1);
  // Checked by default; btnNextClick reads it to decide whether to open the log before ending.
  vVisualizarLog = Opcao("Visualizar Arquivo de Log", "", true, p, "vVisualizarLog");
  c->addWidget(vVisualizarLog);
  // A stretch of 1 above and 2 below places the check box a third of the way down the spare space.
  c->addStretch(2);
  l->addLayout(c, 1);
  return p;
}

QWidget* TfrmMain::CriaBarraBotoes() {
  ButtonBar = new QWidget(this);
  ButtonBar->setObjectName("ButtonBar");
  ButtonBar->setMinimumHeight(41);
  auto* l = new QHBoxLayout(ButtonBar);
  l->setContentsMargins(8, 6, 8, 6);
  lblWow = new QLabel(ButtonBar);
  lblWow->setObjectName("lblWow");
  // Disabled so the label is drawn greyed; FormCreate sets its text.
  lblWow->setEnabled(false);
  l->addWidget(lblWow);
  l->addStretch(1);
  auto botao = [&](const QString& t, const char* nome) {
    auto* b = new QPushButton(t, ButtonBar);
    b->setObjectName(nome);
    b->setAutoDefault(true);
    // Each bar button is at least 75 pixels wide, or its hint width if that is larger.
    b->setMinimumWidth(qMax(75, b->sizeHint().width()));
    l->addWidget(b);
    return b;
  };
  btnBack = botao("&Voltar", "btnBack");
  btnNext = botao("&Avançar", "btnNext");
  // Wide enough for "Concluir", which PageControlChange puts on the last page, so the button keeps
  // its size when the text changes.
  btnNext->setMinimumWidth(qMax(btnNext->minimumWidth(), btnNext->fontMetrics().horizontalAdvance("Concluir") + 30));
  // The default button, which keyPressEvent also presses on an unused Enter.
  btnNext->setDefault(true);
  btnCancel = botao("&Cancelar", "btnCancel");
  return ButtonBar;
}

void TfrmMain::CriaPaginas() {
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  Step0 = CriaStep0();
  Portabilidade = CriaPortabilidade();
  Step1 = CriaStep1();
  Step2 = CriaStep2();
  Step3 = CriaStep3();
  Finish = CriaFinish();
  // Insertion order sets the page indices, from Step0 at 0 to Finish at 5. btnNextClick and
  // btnBackClick move by index, so this order is the wizard's order.
  for (QWidget* w : {Step0, Portabilidade, Step1, Step2, Step3, Finish}) PageControl->addWidget(w);

  auto* linha = new QFrame(this);
  linha->setFrameShape(QFrame::HLine);
  linha->setFrameShadow(QFrame::Sunken);
  // The stack takes all of the stretch, above a sunken separator line and the button bar.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(PageControl, 1);
  l->addWidget(linha);
  l->addWidget(CriaBarraBotoes());
}

}  // namespace zyl::app
