// The connected-users dialog, the base version dialog and the error report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/excecoes.h"
#include "app/frm_exception.h"
#include "app/frm_main.h"
#include "app/frm_usuarios.h"
#include "app/frm_versao.h"
#include "modais.h"
#include "testsupport/fixtures.h"

namespace zyl::app {
namespace {

using teste::Modais;

TEST(DialogoUsuarios, ContinuaCancelaEsc) {
  struct Caso {
    const char* nome;
    std::function<void(TfrmUsuarios&)> acao;
    bool resposta;
  };
  // Each case closes the dialog in a different way. Only Continua makes Mostra return true.
  const Caso casos[] = {
      {"Continua", [](TfrmUsuarios& d) { d.BitBtn1->click(); }, true},
      {"Cancelar", [](TfrmUsuarios& d) { d.BitBtn2->click(); }, false},
      {"Esc", [](TfrmUsuarios& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
  };
  // One dialog is reused across all cases, so each Mostra call must fill the grid afresh.
  TfrmUsuarios d;
  EXPECT_EQ(d.windowTitle(), "Atenção");
  EXPECT_EQ(d.BitBtn1->text(), "&Continua");
  EXPECT_EQ(d.BitBtn2->text(), "Cancelar");
  for (const auto& c : casos) {
    Modais m;
    int linhas = -1;
    QString rotulo, titulo0, titulo1, usuario1, computador1;
    // The callback runs while Mostra's dialog is shown. It reads the grid and label first, then
    // closes the dialog with the case's action.
    m.depois([&](QWidget*) {
      linhas = d.Grid->rowCount();
      rotulo = d.lblConexoes->text();
      titulo0 = d.Grid->horizontalHeaderItem(0)->text();
      titulo1 = d.Grid->horizontalHeaderItem(1)->text();
      usuario1 = d.Grid->item(1, 0)->text();
      computador1 = d.Grid->item(1, 1)->text();
      c.acao(d);
    });
    // The label text is shown exactly as given, "-1" included, so the test shows it is not
    // recomputed from the rows.
    const bool r = d.Mostra("Existem -1 conexões ativas neste banco.", {{"MARIA", "CAIXA-01"}, {"JOÃO", "ESCRITÓRIO"}});
    EXPECT_EQ(r, c.resposta) << c.nome;
    EXPECT_TRUE(m.todasRespondidas()) << c.nome;
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(rotulo, "Existem -1 conexões ativas neste banco.");
    EXPECT_EQ(titulo0, "Usuário");
    EXPECT_EQ(titulo1, "Computador");
    EXPECT_EQ(usuario1, "JOÃO");
    EXPECT_EQ(computador1, "ESCRITÓRIO");
  }
}

TEST(DialogoVersao, MostraEditaECancela) {
  struct Caso {
    const char* atual;
    const char* digitado;  // typed after selecting everything (nullptr: nothing)
    bool ok;
    std::optional<std::string> resposta;
    const char* mostrado;
  };
  // An empty version shows the mask placeholders "__.__.__" but returns spaces. Letters typed into
  // digit places are dropped, so "1a2b" gives "12.  .  ". Cancelling returns nullopt.
  const Caso casos[] = {
      {"14.09.01", "141000", true, "14.10.00", "14.09.01"},
      {"14.09.01", "141000", false, std::nullopt, "14.09.01"},
      {"", nullptr, true, "  .  .  ", "__.__.__"},
      // Only digits enter the digit places.
      {"", "1a2b", true, "12.  .  ", "__.__.__"},
  };
  TfrmVersao d;
  EXPECT_EQ(d.windowTitle(), "Versão da Base");
  for (const auto& c : casos) {
    Modais m;
    QString mostrado;
    m.depois([&](QWidget*) {
      mostrado = d.edit1->displayText();
      if (c.digitado) {
        d.edit1->selectAll();
        QTest::keyClicks(d.edit1, c.digitado);
      }
      if (c.ok) QTest::keyClick(d.edit1, Qt::Key_Return);
      else QTest::keyClick(&d, Qt::Key_Escape);
    });
    const auto r = d.Mostra(c.atual);
    EXPECT_TRUE(m.todasRespondidas());
    EXPECT_EQ(mostrado.toStdString(), c.mostrado) << c.atual;
    // The message names the case by its current version and typed text, since the two
    // empty-version cases share a version.
    EXPECT_EQ(r, c.resposta) << c.atual << " / " << (c.digitado ? c.digitado : "");
  }
}

// The exception is thrown and caught here so that ExcecaoAtual runs inside a catch block, with the
// thread name passed in.
InfoExcecao Lanca(const std::string& mensagem, const std::string& thread) {
  try {
    throw std::runtime_error(mensagem);
  } catch (...) {
    return ExcecaoAtual(thread);
  }
}

// The text is split at '\n'. A final newline adds no empty line.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// rfind(inicio, 0) == 0 is a prefix test: it only matches at position 0.
bool Contem(const std::vector<std::string>& linhas, const std::string& inicio) {
  for (auto& l : linhas)
    if (l.rfind(inicio, 0) == 0) return true;
  return false;
}

TEST(RelatorioDeErro, LinhasDoRelatorioECopia) {
  // A focused button in an active window gives the report a known control hierarchy to record.
  QWidget janela;
  janela.setWindowTitle("Janela de teste");
  auto* botao = new QPushButton("&Iniciar Atualização", &janela);
  janela.show();
  QApplication::setActiveWindow(&janela);
  botao->setFocus();

  // The expected memo text shows "\r\n" reduced to "\n" and a final period added to the message.
  const InfoExcecao e = Lanca("Falhou a conexão\r\ncom o servidor", "Atualização");
  TfrmExceptionDialog d(e);
  EXPECT_EQ(d.windowTitle(), "ZYL Atualizador - erro da aplicação");
  EXPECT_EQ(d.TextMemo->toPlainText().toStdString(),
            "Ocorreu um erro durante a execução deste Programa.\n"
            "A aplicação pode tornar-se instável e até mesmo inútil.\n"
            "É recomendado que você salve seu trabalho e fecha este aplicativo.\n\n"
            "Falhou a conexão\ncom o servidor.");
  // Details stay disabled until CompletaRelatorio has gathered the technical part.
  EXPECT_FALSE(d.DetailsBtn->isEnabled());

  const auto& r0 = d.relatorio();
  ASSERT_GE(r0.size(), 10u);
  EXPECT_EQ(r0[0], kSeparador);
  EXPECT_TRUE(r0[1].rfind("Log de exceção com informações técnicas detalhadas. gerado em ", 0) == 0) << r0[1];
  EXPECT_EQ(r0[2], "Você pode enviá-lo para o fornecedor do aplicativo, ajudando-o a entender o que tenha acontecido.");
  EXPECT_EQ(r0[3], " Título do Aplicativo: ZYL Atualizador");
  EXPECT_EQ(r0[4], " Arquivo do Aplicativo: " + QApplication::applicationFilePath().toStdString());
  EXPECT_EQ(r0[5], kSeparador);
  EXPECT_EQ(r0[6], "Classe da Exceção: std::runtime_error");
  EXPECT_EQ(r0[7], "Mensagem da Exceção: Falhou a conexão");
  EXPECT_EQ(r0[8], "com o servidor.");
  // The address varies from run to run, so only its prefix is checked.
  EXPECT_TRUE(r0[9].rfind("Endereço da Exceção: 0x", 0) == 0) << r0[9];
  EXPECT_EQ(r0[10], "Thread: Atualização");

  d.CompletaRelatorio();
  EXPECT_TRUE(d.DetailsBtn->isEnabled());
  const auto& r = d.relatorio();
  for (const char* inicio : {"Main thread ID = ", "Exception thread ID = ", "Pilha de Exceção", "Stack list, gerada ",
                             "Sistema Operacional : ", "Processador: ", "Memória: ", "Monitor  : ",
                             "Hierarquia de Controles Ativos:"})
    EXPECT_TRUE(Contem(r, inicio)) << inicio;
  // The stack runs through this test (the catching function may be inlined).
  EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const std::string& l) {
    return l.find("LinhasDoRelatorioECopia") != std::string::npos;
  }));
  // The focused control first, then what holds it.
  const auto h = std::find(r.begin(), r.end(), "Hierarquia de Controles Ativos:");
  ASSERT_NE(h, r.end());
  ASSERT_LT(h + 2, r.end());
  EXPECT_EQ(*(h + 1), "QPushButton \"&Iniciar Atualização\"");
  EXPECT_EQ(*(h + 2), "QWidget \"Janela de teste\"");

  // Details shown and hidden.
  d.show();
  d.AlternaDetalhes();
  EXPECT_TRUE(d.detalhesVisiveis());
  EXPECT_EQ(d.DetailsBtn->text(), "<< &Detalhes");
  d.AlternaDetalhes();
  EXPECT_FALSE(d.detalhesVisiveis());
  EXPECT_EQ(d.DetailsBtn->text(), "&Detalhes >>");

  // Ctrl+C, also in a text box: the text, an empty line, the report.
  QApplication::clipboard()->clear();
  QTest::keyClick(d.TextMemo, Qt::Key_C, Qt::ControlModifier);
  const auto copiado = Linhas(QApplication::clipboard()->text().toStdString());
  const auto texto = Linhas(d.TextMemo->toPlainText().toStdString());
  // The copy must be the memo lines, one empty line, then every report line, in that order.
  ASSERT_EQ(copiado.size(), texto.size() + 1 + r.size());
  EXPECT_TRUE(std::equal(texto.begin(), texto.end(), copiado.begin()));
  EXPECT_EQ(copiado[texto.size()], "");
  EXPECT_TRUE(std::equal(r.begin(), r.end(), copiado.begin() + texto.size() + 1));

  // "&Finalizar" ends the program.
  bool finalizou = false;
  // The end-of-program hook is replaced so that clicking Finalizar does not end the test process.
  // It is then set back to an immediate exit.
  DefineFinalizacao([&] { finalizou = true; });
  d.btnFinalizar->click();
  DefineFinalizacao([] { std::_Exit(1); });
  EXPECT_TRUE(finalizou);
}

TEST(RelatorioDeErro, ErroComORelatorioAbertoUsaACaixaSimples) {
  Modais m;
  // The first modal (the report for "primeiro erro") raises a second error. That error must appear
  // in a simple message box answered with Ok, and then the report is closed.
  m.depois([](QWidget*) { QTimer::singleShot(0, [] { throw std::runtime_error("segundo erro"); }); })
      .caixa(QMessageBox::Ok)
      .depois([](QWidget* d) { d->close(); });
  QTimer::singleShot(0, [] { throw std::runtime_error("primeiro erro"); });
  // The test waits up to 10000 ms for every expected modal to be answered and none to remain open.
  EXPECT_TRUE(teste::EsperaAte([&] { return m.todasRespondidas() && !QApplication::activeModalWidget(); }, 10000));
  ASSERT_EQ(m.textos.size(), 3u);
  EXPECT_EQ(m.textos[0], "ZYL Atualizador - erro da aplicação");
  EXPECT_EQ(m.textos[1], "segundo erro.");
}

TEST(RelatorioDeErro, ErroNumEventoMostraORelatorioComOLogGravado) {
  // The configuration holds a single catalogue record, whose directory is "/dados/".
  teste::DirConfiguracao("", {R"(Descricao="Matriz" CAMINHO="/dados/" Servidor="" BASEDADOS="ZYL.GDB")"});
  const std::string dir = teste::DirTemp();
  TfrmMain w({"zyl-atualizador"});
  w.show();
  // The log file is redirected to a temporary directory, so the test can check that it is written.
  w.eLogFilename->setText(QString::fromStdString(dir + "/Atualiza.txt"));
  w.servicos().AddLog("linha antes do erro");

  Modais m;
  bool logGravado = false;
  QString texto;
  m.depois([&](QWidget* dlg) {
    // The log file must already exist while the report is showing, so an error writes the log
    // before the dialog opens.
    logGravado = std::filesystem::exists(dir + "/Atualiza.txt");
    if (auto* d = qobject_cast<TfrmExceptionDialog*>(dlg)) {
      texto = d->TextMemo->toPlainText();
      d->OkBtn->click();
    } else {
      dlg->close();
    }
  });
  // The throw runs in an event queued on the main window, so the program's own error handling
  // reports it.
  QTimer::singleShot(0, &w, [] { throw std::runtime_error("erro num evento"); });
  EXPECT_TRUE(teste::EsperaAte([&] { return m.todasRespondidas() && !QApplication::activeModalWidget(); }, 10000));
  EXPECT_TRUE(texto.endsWith("erro num evento.")) << texto.toStdString();
  EXPECT_TRUE(logGravado);
  std::ifstream f(dir + "/Atualiza.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_NE(ss.str().find("linha antes do erro"), std::string::npos);
}

TEST(RelatorioDeErro, CatalogoQueNaoAbreNaPartida) {
  const std::string dir = teste::DirTemp();
  // WinDir returns this empty directory, so opening the catalogue fails at start-up.
  setenv("ZYL_WINDIR", dir.c_str(), 1);  // no ZYLBASE.CDS there
  TfrmMain w({"zyl-atualizador"});
  w.show();
  EXPECT_FALSE(w.erroCatalogo().empty());
  Modais m;
  QString texto;
  m.depois([&](QWidget* dlg) {
    if (auto* d = qobject_cast<TfrmExceptionDialog*>(dlg)) texto = d->TextMemo->toPlainText();
    dlg->close();
  });
  // Start-up warnings are shown explicitly here, and the missing catalogue must be reported by
  // name.
  w.MostraAvisosDeInicio();
  EXPECT_TRUE(m.todasRespondidas());
  EXPECT_TRUE(texto.contains("ZYLBASE.CDS")) << texto.toStdString();
  // The wizard goes on with an empty grid; a typed base can still be used.
  EXPECT_EQ(w.DBGrid1->rowCount(), 0);
  EXPECT_TRUE(w.btnNext->isEnabled());
  EXPECT_TRUE(w.BasesSelecionadas().empty());
}

}  // namespace
}  // namespace zyl::app
