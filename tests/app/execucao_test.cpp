// Update runs driven through the wizard on embedded demo databases: the run
// works beside a free window, ends on the last page with the log written, and
// closing the window during a run waits for its end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/frm_exception.h"
#include "app/frm_main.h"
#include "db/fb.h"
#include "modais.h"
#include "testsupport/fixtures.h"

namespace zyl::app {
namespace {

using teste::Modais;

// Reads the whole file as bytes; if the file cannot be opened, nothing is inserted and the result
// is an empty string, so later `find` checks on it give npos.
std::string Le(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A customer database of an older release and the reference copy $ZYL.FDB
// beside it, and a catalogue naming the customer database.
// `extra`: one more script for the customer database.
std::string BasesDemo(const std::string& extra = {}) {
  // Each call builds a fresh temporary directory, and the catalogue row's CAMINHO points at it
  // with a trailing slash, so the catalogue's single row resolves to the ZYL.GDB created here.
  const std::string dados = teste::DirTemp();
  const std::string demo = std::string(ZYL_SOURCE_DIR) + "/demo/";
  // The optional script is appended last, so it runs after the demo customer data exists, as the
  // GLOGIN insert in the logged-in-users test needs.
  std::vector<std::string> cliente{"aplicacao.sql", demo + "cliente.sql"};
  if (!extra.empty()) cliente.push_back(extra);
  teste::CriaBase(dados + "/ZYL.GDB", cliente);
  teste::CriaBase(dados + "/$ZYL.FDB", {"aplicacao.sql", demo + "referencia.sql"});
  // The empty first argument writes no ZYL.INI, which the full-run test relies on when it expects
  // the backup option to be on.
  teste::DirConfiguracao("", {"Descricao=\"Demonstração\" CAMINHO=\"" + dados +
                              "/\" Servidor=\"\" BASEDADOS=\"ZYL.GDB\" FBUSERNAME=\"SYSDBA\""});
  return dados;
}

// Four Next clicks go from Step0 through Portabilidade, Step1 and Step2 to Step3, the page order
// checked in the navigation tests; the log path is set afterwards so the run writes where the test
// reads.
void VaiParaAtualizacao(TfrmMain& w, const std::string& log) {
  w.show();
  for (int i = 0; i < 4; ++i) w.btnNext->click();
  ASSERT_EQ(w.PageControl->currentWidget(), w.Step3);
  w.eLogFilename->setText(QString::fromStdString(log));
}

TEST(Execucao, AtualizacaoCompletaTerminaNaUltimaPagina) {
  const std::string dados = BasesDemo();
  TfrmMain w({"zyl-atualizador"});
  const std::string log = dados + "/Atualiza.txt";
  VaiParaAtualizacao(w, log);

  // Each change of the progress bar's value is recorded; at least two changes are expected once
  // the run ends.
  QSignalSpy passos(w.ProgressUpdate, &QProgressBar::valueChanged);
  // The window's own timer keeps firing while the run works.
  int batidas = 0;
  // This timer is separate from the run and counts only ticks that fire while `executando()`
  // holds, so more than five ticks at 10 ms means events kept being served during the run.
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] {
    if (w.executando()) ++batidas;
  });
  relogio.start(10);
  bool barraDesligada = false, inicioDesligado = false;
  // The first answer runs on the confirmation box: it records whether the button bar and the start
  // button are already disabled while the question is open, then clicks Yes. The next queued
  // answer, Ok, closes the final message.
  Modais m;
  m.depois([&](QWidget* caixa) {
     barraDesligada = !w.ButtonBar->isEnabled();
     inicioDesligado = !w.btnIniciarAtualizacao->isEnabled();
     qobject_cast<QMessageBox*>(caixa)->button(QMessageBox::Yes)->click();
   }).caixa(QMessageBox::Ok);

  w.btnIniciarAtualizacao->click();
  // The wait allows five minutes (300000 ms) and requires both the run's end and an empty answer
  // queue, since the final message can still be waiting for its answer after `executando()` turns
  // false.
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 300000));
  EXPECT_EQ(m.textos, (std::vector<std::string>{"Confirma Atualizar esta Base ?", "Atualização Finalizada !!!"}));
  EXPECT_TRUE(barraDesligada);
  EXPECT_TRUE(inicioDesligado);
  EXPECT_GT(batidas, 5);
  EXPECT_GE(passos.count(), 2);

  // A completed run leaves the last page with Next captioned "&Concluir", Cancel disabled, and the
  // controls disabled during the run enabled again.
  EXPECT_EQ(w.PageControl->currentWidget(), w.Finish);
  EXPECT_EQ(w.btnNext->text(), "&Concluir");
  EXPECT_TRUE(w.btnNext->isEnabled());
  EXPECT_FALSE(w.btnCancel->isEnabled());
  EXPECT_TRUE(w.ButtonBar->isEnabled());
  EXPECT_TRUE(w.btnIniciarAtualizacao->isEnabled());

  // The log must hold the start line, the catalogue description of the base and the end line with
  // the duration.
  const std::string texto = Le(log);
  EXPECT_NE(texto.find("Início da Atualização em "), std::string::npos);
  EXPECT_NE(texto.find("Base: Demonstração"), std::string::npos);
  EXPECT_NE(texto.find("Fim Atualização - duração "), std::string::npos);
  // The backup option was on (no ZYL.INI): the copy lies beside the base.
  EXPECT_TRUE(std::filesystem::exists(dados + "/Backup/ZYL.GDB"));
  // The reference copy is deleted after the run.
  EXPECT_FALSE(std::filesystem::exists(dados + "/$ZYL.FDB"));
}

// Answering No to the confirmation runs nothing. The page stays Step3, no log file is created and
// the reference copy is kept, unlike the completed run, which deletes it.
TEST(Execucao, RespostaNaoNaoMudaNada) {
  const std::string dados = BasesDemo();
  TfrmMain w({"zyl-atualizador"});
  VaiParaAtualizacao(w, dados + "/Atualiza.txt");
  Modais m;
  m.caixa(QMessageBox::No);
  w.btnIniciarAtualizacao->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 60000));
  EXPECT_EQ(w.PageControl->currentWidget(), w.Step3);
  EXPECT_TRUE(w.btnIniciarAtualizacao->isEnabled());
  EXPECT_TRUE(w.ButtonBar->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(dados + "/Atualiza.txt"));
  EXPECT_TRUE(std::filesystem::exists(dados + "/$ZYL.FDB"));
}

// `fechouAntes` starts true, so the check below fails if the answer never runs. Three answers are
// queued: the confirmation, the leave question opened by `close()`, and the final message.
TEST(Execucao, FecharDuranteAExecucaoEsperaOFim) {
  const std::string dados = BasesDemo();
  TfrmMain w({"zyl-atualizador"});
  const std::string log = dados + "/Atualiza.txt";
  VaiParaAtualizacao(w, log);
  Modais m;
  bool fechouAntes = true;
  m.depois([&](QWidget* caixa) {
     // The window is closed while the run waits for its confirmation.
     w.close();
     // It is read right after `close()` returns; the window must still be visible, because the run
     // is not over yet.
     fechouAntes = !w.isVisible();
     qobject_cast<QMessageBox*>(caixa)->button(QMessageBox::Yes)->click();
   })
      .caixa(QMessageBox::Yes)   // leave at the end of the run
      .caixa(QMessageBox::Ok);   // "Atualização Finalizada !!!"
  w.btnIniciarAtualizacao->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 300000));
  // The box texts are recorded in the order the boxes appeared: confirmation, leave question,
  // final message. The leave question is therefore the second.
  ASSERT_GE(m.textos.size(), 2u);
  EXPECT_EQ(m.textos[1],
            "Há uma atualização em andamento. O programa será encerrado quando ela terminar.\n"
            "Confirma sair do ZYL atualizador ?");
  EXPECT_FALSE(fechouAntes);
  // After the run ends, the window hides within five seconds. The end line in the log shows the
  // run finished and was not cut off by the close.
  EXPECT_TRUE(teste::EsperaAte([&] { return !w.isVisible(); }, 5000));
  EXPECT_NE(Le(log).find("Fim Atualização - duração "), std::string::npos);
}

// The reference copy is moved to another temporary directory, so it is not found beside the base.
// The run then opens a file dialog titled "Localizar $ZYL.FDB", which is answered with the new
// path.
TEST(Execucao, CopiaDeReferenciaLocalizadaPeloDialogo) {
  const std::string dados = BasesDemo();
  const std::string outra = teste::DirTemp() + "/ref.fdb";
  std::filesystem::rename(dados + "/$ZYL.FDB", outra);
  TfrmMain w({"zyl-atualizador"});
  VaiParaAtualizacao(w, dados + "/Atualiza.txt");
  Modais m;
  m.caixa(QMessageBox::Yes).arquivo(QString::fromStdString(outra)).caixa(QMessageBox::Ok);
  w.btnIniciarAtualizacao->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 300000));
  EXPECT_EQ(m.textos, (std::vector<std::string>{"Confirma Atualizar esta Base ?", "Localizar $ZYL.FDB",
                                                "Atualização Finalizada !!!"}));
  EXPECT_EQ(w.PageControl->currentWidget(), w.Finish);
  // The copy chosen in the dialog still exists after the run.
  EXPECT_TRUE(std::filesystem::exists(outra));
}

TEST(Execucao, UsuariosConectadosCanceladosParamAExecucao) {
  const std::string sql = teste::DirTemp() + "/login.sql";
  // The extra script inserts one GLOGIN row whose user, MARIA, must appear in the first cell of
  // the users grid.
  std::ofstream(sql) << "INSERT INTO GLOGIN (USUARIO, COMPUTADOR) VALUES ('MARIA', 'CAIXA-01');\nCOMMIT;\n";
  const std::string dados = BasesDemo(sql);
  // Another user of the customer database.
  db::Conexao outro(teste::Parametros(dados + "/ZYL.GDB"));
  outro.abre();

  TfrmMain w({"zyl-atualizador"});
  const std::string log = dados + "/Atualiza.txt";
  VaiParaAtualizacao(w, log);
  // The backup option is turned off, so the run goes straight from the confirmation to the users
  // check.
  w.CHE_COPIA->setChecked(false);
  Modais m;
  QString rotulo, usuario;
  // After Yes on the confirmation, the next modal is the users form, recorded by its title
  // "Atenção". Its label and first grid cell are read before BitBtn2 is clicked. Per the checks
  // below, this ends the run without an update.
  m.caixa(QMessageBox::Yes).depois([&](QWidget*) {
    rotulo = w.frmUsuarios->lblConexoes->text();
    usuario = w.frmUsuarios->Grid->item(0, 0)->text();
    w.frmUsuarios->BitBtn2->click();
  });
  w.btnIniciarAtualizacao->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 300000));
  // The other connection is closed only after the run, so it stayed attached for the whole check.
  outro.fecha();
  EXPECT_EQ(m.textos, (std::vector<std::string>{"Confirma Atualizar esta Base ?", "Atenção"}));
  EXPECT_EQ(rotulo, "Existem 1 conexões ativas neste banco.");
  EXPECT_EQ(usuario, "MARIA");
  EXPECT_EQ(w.PageControl->currentWidget(), w.Step3);
  EXPECT_TRUE(w.ButtonBar->isEnabled());
  const std::string texto = Le(log);
  EXPECT_NE(texto.find("Usuários no Sistema"), std::string::npos);
  EXPECT_NE(texto.find("Nao foi Possivel Atualizar..."), std::string::npos);
  // No end line is written: the run stopped before updating, and the log keeps only the users
  // section and the failure line.
  EXPECT_EQ(texto.find("Fim Atualização"), std::string::npos);
}

TEST(Execucao, ErroDaExecucaoTerminaNoRelatorioComOLogGravado) {
  // Files that are no databases: connecting fails.
  const std::string dados = teste::DirTemp();
  // Neither file is a database, so connecting to either one fails.
  std::ofstream(dados + "/ZYL.GDB") << "não é uma base";
  std::ofstream(dados + "/$ZYL.FDB") << "nem esta";
  // "Copia Automatica=0" turns off the backup option, so the failure comes from connecting rather
  // than from copying.
  teste::DirConfiguracao("[Atualizador]\nCopia Automatica=0\n",
                         {"Descricao=\"Quebrada\" CAMINHO=\"" + dados + "/\" Servidor=\"\" BASEDADOS=\"ZYL.GDB\""});
  TfrmMain w({"zyl-atualizador"});
  const std::string log = dados + "/Atualiza.txt";
  VaiParaAtualizacao(w, log);
  Modais m;
  bool logAntes = false;
  QString texto;
  // The answer to the error report first records whether the log file already exists when the
  // report appears, then reads the report's text if it is a TfrmExceptionDialog, and closes it in
  // either case.
  m.caixa(QMessageBox::Yes).depois([&](QWidget* d) {
    logAntes = std::filesystem::exists(log);
    if (auto* r = qobject_cast<TfrmExceptionDialog*>(d)) texto = r->TextMemo->toPlainText();
    d->close();
  });
  w.btnIniciarAtualizacao->click();
  // The condition also requires that no modal widget remains, since the report may still be open
  // after its answer was taken from the queue.
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas() && !QApplication::activeModalWidget(); },
                               300000));
  EXPECT_TRUE(logAntes);
  EXPECT_TRUE(texto.startsWith("Ocorreu um erro durante a execução deste Programa.")) << texto.toStdString();
  EXPECT_EQ(w.PageControl->currentWidget(), w.Step3);
  EXPECT_TRUE(w.ButtonBar->isEnabled());
  EXPECT_TRUE(w.btnIniciarAtualizacao->isEnabled());
  EXPECT_NE(Le(log).find("Base: Quebrada"), std::string::npos);
}

TEST(Execucao, BotaoDeBackup) {
  const std::string dados = BasesDemo();
  TfrmMain w({"zyl-atualizador"});
  VaiParaAtualizacao(w, dados + "/Atualiza.txt");
  // The first backup of the day asks nothing, so no answers are queued; the copy appears in Backup
  // beside the base.
  w.btnCopia->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando(); }));
  EXPECT_TRUE(std::filesystem::exists(dados + "/Backup/ZYL.GDB"));
  // A second copy on the same day asks first.
  Modais m;
  // The second click on the same day asks before overwriting; No is answered, and the button must
  // be usable again afterwards.
  m.caixa(QMessageBox::No);
  w.btnCopia->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }));
  EXPECT_EQ(m.textos, std::vector<std::string>{"Ja foi feito backup nesta data. Confirma sobrepor o arquivo ?"});
  EXPECT_TRUE(w.btnCopia->isEnabled());
}

// ZYLTMP.FDB gets only the application schema and ZYL.PRG also gets the reference data. The
// catalogue has no rows, so the base is typed on the second tab. The "cria" argument shows the
// create button.
TEST(Execucao, PreparacaoDaReferenciaComOVersaoDaBase) {
  const std::string dados = teste::DirTemp();
  const std::string demo = std::string(ZYL_SOURCE_DIR) + "/demo/";
  teste::CriaBase(dados + "/ZYLTMP.FDB", {"aplicacao.sql"});
  teste::CriaBase(dados + "/ZYL.PRG", {"aplicacao.sql", demo + "referencia.sql"});
  teste::DirConfiguracao("", {});
  TfrmMain w({"zyl-atualizador", "cria"});
  w.show();
  // Three Next clicks reach Step2; switching PageControl1 to index 1 lets the path be typed before
  // the last Next leads to Step3.
  for (int i = 0; i < 3; ++i) w.btnNext->click();
  w.PageControl1->setCurrentIndex(1);
  w.EDCAMINHO->setText(QString::fromStdString(dados + "/"));
  w.btnNext->click();
  ASSERT_EQ(w.PageControl->currentWidget(), w.Step3);
  w.eLogFilename->setText(QString::fromStdString(dados + "/Atualiza.txt"));
  ASSERT_FALSE(w.btnCriaDolar->isHidden());

  Modais m;
  QString mostrado;
  bool abasDesligadas = false;
  // The version dialog is open here. The tabs must be disabled while it is open. It shows
  // "14.10.00"; after select-all, typing "141100" replaces that value, and both bases end up
  // stamped "14.11.00".
  m.depois([&](QWidget*) {
     abasDesligadas = !w.PageControl1->isEnabled();
     mostrado = w.frmVersao->edit1->displayText();
     w.frmVersao->edit1->selectAll();
     QTest::keyClicks(w.frmVersao->edit1, "141100");
     w.frmVersao->BtnOk->click();
   }).caixa(QMessageBox::Ok);
  w.btnCriaDolar->click();
  ASSERT_TRUE(teste::EsperaAte([&] { return !w.executando() && m.todasRespondidas(); }, 300000));
  EXPECT_EQ(m.textos, (std::vector<std::string>{"Versão da Base", "Arquivo Dólar Criado !!!"}));
  EXPECT_EQ(mostrado, "14.10.00");
  EXPECT_TRUE(abasDesligadas);
  EXPECT_TRUE(w.PageControl1->isEnabled());
  EXPECT_EQ(w.PageControl->currentWidget(), w.Finish);

  // The reference copy $ZYL.FDB did not exist before the run; it is created in the typed directory
  // with the entered version, and the same version is written into ZYL.PRG.
  db::Conexao ref(teste::Parametros(dados + "/$ZYL.FDB"));
  ref.abre();
  EXPECT_EQ(teste::Valor(ref, "SELECT VERSAO_BASE FROM GDIVERSOS"), "14.11.00");
  db::Conexao mestre(teste::Parametros(dados + "/ZYL.PRG"));
  mestre.abre();
  EXPECT_EQ(teste::Valor(mestre, "SELECT VERSAO_BASE FROM GDIVERSOS"), "14.11.00");
}

}  // namespace
}  // namespace zyl::app
