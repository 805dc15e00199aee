// The wizard's pages and buttons, the leave question, choosing a database
// file and the log file, the options read at start-up and the last page.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/frm_main.h"
#include "modais.h"
#include "testsupport/fixtures.h"

namespace zyl::app {
namespace {

using teste::DirConfiguracao;
using teste::Modais;

// The server is given in lower case; the update page shows it in upper case followed by the path,
// as in "SRV01:/dados/".
const char* kMatriz = R"(Descricao="Matriz" CAMINHO="/dados/" Servidor="srv01" BASEDADOS="ZYL.GDB")";

// Expected state of the wizard buttons: Back enabled, Next enabled, Next caption, and Cancel
// enabled.
struct Estado {
  bool voltar, avancar;
  const char* legenda;
  bool cancelar;
};

// Each failure message carries the page name, so a mismatch in the page loop shows which page
// failed.
void Confere(TfrmMain& w, const Estado& e, const char* pagina) {
  EXPECT_EQ(w.btnBack->isEnabled(), e.voltar) << pagina;
  EXPECT_EQ(w.btnNext->isEnabled(), e.avancar) << pagina;
  EXPECT_EQ(w.btnNext->text(), e.legenda) << pagina;
  EXPECT_EQ(w.btnCancel->isEnabled(), e.cancelar) << pagina;
}

TEST(Navegacao, BotoesDeCadaPagina) {
  DirConfiguracao("", {kMatriz});
  TfrmMain w({"zyl-atualizador"});
  w.show();
  EXPECT_EQ(w.windowTitle(), "Atualizador de Base de Dados ZYL");
  EXPECT_GE(w.width(), 501);
  EXPECT_GE(w.height(), 353);

  struct Pagina {
    QWidget* pagina;
    const char* nome;
    Estado estado;
  };
  const Pagina paginas[] = {
      {w.Step0, "Step0", {false, true, "&Avançar", true}},
      {w.Portabilidade, "Portabilidade", {true, true, "&Avançar", true}},
      {w.Step1, "Step1", {true, true, "&Avançar", true}},
      {w.Step2, "Step2", {true, true, "&Avançar", true}},
      {w.Step3, "Step3", {true, false, "&Avançar", true}},
  };
  // The first entry is checked as shown at start-up, and each later entry after exactly one Next
  // click. On Step3 Next is disabled, so the update page is the end of forward navigation.
  for (size_t i = 0; i < std::size(paginas); ++i) {
    if (i > 0) w.btnNext->click();
    ASSERT_EQ(w.PageControl->currentWidget(), paginas[i].pagina) << paginas[i].nome;
    Confere(w, paginas[i].estado, paginas[i].nome);
  }
  EXPECT_EQ(w.Step3Base->text(), "SRV01:/dados/");

  // Back to Step2 and forward again: still no way on from Step3.
  w.btnBack->click();
  Confere(w, {true, true, "&Avançar", true}, "Step2 (de volta)");
  w.btnNext->click();
  Confere(w, {true, false, "&Avançar", true}, "Step3 (de novo)");

  // Enter does nothing on Step3 either.
  QTest::keyClick(&w, Qt::Key_Return);
  EXPECT_EQ(w.PageControl->currentWidget(), w.Step3);

  // The run shows the last page.
  w.PageControl->setCurrentWidget(w.Finish);
  w.PageControlChange();
  Confere(w, {true, true, "&Concluir", false}, "Finish");
  // Back from Finish returns to Step3 with Next enabled again, unlike arriving at Step3 forwards.
  w.btnBack->click();
  Confere(w, {true, true, "&Avançar", true}, "Step3 (de volta de Finish)");

  // Back to the first page.
  for (int i = 0; i < 4; ++i) w.btnBack->click();
  EXPECT_EQ(w.PageControl->currentWidget(), w.Step0);
  Confere(w, {false, true, "&Avançar", true}, "Step0 (de volta)");
}

TEST(Navegacao, EnterAvancaDePagina) {
  DirConfiguracao("", {kMatriz});
  TfrmMain w({"zyl-atualizador"});
  w.show();
  QTest::keyClick(&w, Qt::Key_Return);
  EXPECT_EQ(w.PageControl->currentWidget(), w.Portabilidade);
}

TEST(Navegacao, PerguntaAntesDeSair) {
  DirConfiguracao("", {kMatriz});
  // A fresh window is used for each answer. `fimPrograma` is emitted only on Yes, and in either
  // case the page stays Portabilidade. The answer queue is already empty when `click()` returns.
  for (bool sim : {false, true}) {
    TfrmMain w({"zyl-atualizador"});
    w.show();
    w.btnNext->click();
    QSignalSpy fim(&w, &TfrmMain::fimPrograma);
    Modais m;
    m.caixa(sim ? QMessageBox::Yes : QMessageBox::No);
    w.btnCancel->click();
    EXPECT_TRUE(m.todasRespondidas());
    EXPECT_EQ(m.textos, std::vector<std::string>{"Confirma sair do ZYL atualizador ?"});
    EXPECT_EQ(fim.count(), sim ? 1 : 0);
    EXPECT_EQ(w.PageControl->currentWidget(), w.Portabilidade);
  }
}

TEST(Navegacao, OpcoesIniciaisEBotaoCria) {
  struct Caso {
    const char* ini;
    QStringList argumentos;
    bool copia;
    bool cria;
  };
  // The cases show that a missing ZYL.INI leaves the backup option checked and "Copia
  // Automatica=0" clears it. "cria" matches in any case and at any position after the first
  // argument, while "criar" does not.
  const Caso casos[] = {
      {"", {"zyl-atualizador"}, true, false},
      {"[Atualizador]\nCopia Automatica=0\n", {"zyl-atualizador", "cria"}, false, true},
      {"[Atualizador]\nCopia Automatica=1\n[GERAL]\nServidor Linux=1\n", {"zyl-atualizador", "x", "CRIA"}, true, true},
      {"[Atualizador]\nCopia Automatica=0\n", {"zyl-atualizador", "criar"}, false, false},
      // The program's own name does not count as an argument.
      {"", {"cria"}, true, false},
  };
  for (const auto& c : casos) {
    DirConfiguracao(c.ini, {kMatriz});
    TfrmMain w(c.argumentos);
    const std::string nome = c.argumentos.join(' ').toStdString();
    EXPECT_EQ(w.CHE_COPIA->isChecked(), c.copia) << nome;
    EXPECT_FALSE(w.CHERECRIAINDICES->isChecked());
    EXPECT_FALSE(w.CHEDIF->isChecked());
    EXPECT_TRUE(w.CHEVERCONN->isChecked());
    EXPECT_TRUE(w.chkExcluirDollar->isChecked());
    EXPECT_TRUE(w.vVisualizarLog->isChecked());
    EXPECT_EQ(!w.btnCriaDolar->isHidden(), c.cria) << nome;
    EXPECT_TRUE(w.vErrors->text().isEmpty());
    EXPECT_TRUE(w.LblStatus->text().isEmpty());
    EXPECT_TRUE(w.eLogFilename->text().endsWith("/Atualiza.txt"));
    // `kMatriz` is the catalogue's only row, so the grid has one row.
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
  }
}

TEST(Navegacao, CatalogoComVariasBasesSelecionadas) {
  DirConfiguracao("", {kMatriz, R"(Descricao="Filial" CAMINHO="/f/" Servidor="srv02" BASEDADOS="F.GDB")",
                       R"(Descricao="Teste" CAMINHO="/t/" Servidor="" BASEDADOS="T.GDB")"});
  TfrmMain w({"zyl-atualizador"});
  w.show();
  EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(0)->text(), "Descrição");
  EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(1)->text(), "Servidor");
  EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(2)->text(), "Caminho da Base");

  // Nothing selected: the current row is the run's only base.
  auto bases = w.BasesSelecionadas();
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].registro.Descricao, "Matriz");

  // Selected in any order, run in catalogue order.
  w.DBGrid1->clearSelection();
  w.DBGrid1->selectionModel()->select(w.DBGrid1->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.DBGrid1->selectionModel()->select(w.DBGrid1->model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  bases = w.BasesSelecionadas();
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_EQ(bases[0].registro.Descricao, "Matriz");
  EXPECT_EQ(bases[1].registro.Descricao, "Teste");

  // The current row decides the caption of the update page.
  w.DBGrid1->setCurrentCell(1, 0);
  EXPECT_EQ(w.Step3Base->text(), "SRV02:/f/");

  // The typed base.
  w.PageControl1->setCurrentIndex(1);
  w.EDSERVIDOR->setText("srv03");
  w.EDCAMINHO->setText("/z/");
  w.PageControlChange();
  bases = w.BasesSelecionadas();
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_FALSE(bases[0].usaCatalogo);
  EXPECT_EQ(support::GetArquivoBase(bases[0]), "/z/ZYL.GDB");
  EXPECT_EQ(w.Step3Base->text(), "SRV03:/z/");
}

TEST(Navegacao, EscolhaDoArquivoDaBase) {
  DirConfiguracao("", {kMatriz});
  const std::string dir = teste::DirTemp();
  // The file only needs to exist so that the dialog accepts it.
  std::ofstream(dir + "/EMPRESA.FDB") << "x";
  TfrmMain w({"zyl-atualizador"});
  w.show();
  w.PageControl1->setCurrentIndex(1);
  {
    Modais m;
    m.arquivo(QString::fromStdString(dir + "/EMPRESA.FDB"));
    w.btnSelBase->click();
    EXPECT_TRUE(m.todasRespondidas());
  }
  // A local file yields the server "localhost" and its directory with a trailing slash.
  EXPECT_EQ(w.EDSERVIDOR->text(), "localhost");
  EXPECT_EQ(w.EDCAMINHO->text().toStdString(), dir + "/");
  EXPECT_EQ(w.Step3Base->text().toStdString(), "LOCALHOST:" + dir + "/");
  {
    Modais m;
    m.arquivo("");  // cancelled: nothing changes
    // The server is changed before the cancelled dialog, so the check below shows that cancelling
    // leaves the field as it was.
    w.EDSERVIDOR->setText("outro");
    w.btnSelBase->click();
    EXPECT_TRUE(m.todasRespondidas());
  }
  EXPECT_EQ(w.EDSERVIDOR->text(), "outro");
  EXPECT_EQ(w.EDCAMINHO->text().toStdString(), dir + "/");
}

TEST(Navegacao, EscolhaDoArquivoDeLog) {
  DirConfiguracao("", {kMatriz});
  const std::string dir = teste::DirTemp();
  TfrmMain w({"zyl-atualizador"});
  w.show();
  Modais m;
  m.arquivo(QString::fromStdString(dir + "/meu_log"));
  w.btnSelecionarLog->click();
  EXPECT_TRUE(m.todasRespondidas());
  EXPECT_EQ(m.textos, std::vector<std::string>{"Arquivo de Log"});
  // The dialog is titled "Arquivo de Log", and ".txt" is appended to the chosen name "meu_log".
  EXPECT_EQ(w.eLogFilename->text().toStdString(), dir + "/meu_log.txt");
}

TEST(Navegacao, UltimaPaginaAbreOLogESai) {
  DirConfiguracao("", {kMatriz});
  // With VISUAL and EDITOR unset, the viewer command is xdg-open, as the rules test for the log
  // command shows.
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  struct Caso {
    bool visualizar;
    bool inicia;  // the viewer starts
    int chamadas;
    size_t avisos;
  };
  // Cases: viewing on and the viewer starts, one call and no warning; viewing off, no call;
  // viewing on and the start fails, one call plus a warning box. `fimPrograma` is emitted once in
  // every case.
  const Caso casos[] = {{true, true, 1, 0}, {false, true, 0, 0}, {true, false, 1, 1}};
  for (const auto& c : casos) {
    TfrmMain w({"zyl-atualizador"});
    w.show();
    w.eLogFilename->setText("/tmp/com espaço/Atualiza.txt");
    int chamadas = 0;
    // The start of the viewer is replaced to count calls. The path with a space must arrive as a
    // single argument, and the returned value chooses whether the start succeeds.
    w.iniciaProcesso = [&](const QString& p, const QStringList& a) {
      ++chamadas;
      EXPECT_EQ(p, "xdg-open");
      EXPECT_EQ(a, QStringList{"/tmp/com espaço/Atualiza.txt"});
      return c.inicia;
    };
    w.PageControl->setCurrentWidget(w.Finish);
    w.PageControlChange();
    w.vVisualizarLog->setChecked(c.visualizar);
    QSignalSpy fim(&w, &TfrmMain::fimPrograma);
    Modais m;
    if (c.avisos) m.caixa(QMessageBox::Ok);
    w.btnNext->click();
    EXPECT_EQ(chamadas, c.chamadas);
    EXPECT_EQ(m.textos.size(), c.avisos);
    if (c.avisos) {
      EXPECT_EQ(m.textos[0],
                "Não foi possível abrir o arquivo de log /tmp/com espaço/Atualiza.txt com o programa xdg-open.");
    }
    EXPECT_EQ(fim.count(), 1);
  }
}

}  // namespace
}  // namespace zyl::app
