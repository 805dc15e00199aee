// The preparation of the reference database from the template and the
// master, with the version dialog.
#include "run/preparacao.h"

#include <gtest/gtest.h>

#include "cenario_atualizacao.h"

namespace zyl::teste {
namespace {

class PreparacaoTest : public CenarioAtualizacao {
 protected:
  // raiz/nome/ with the template ZYLTMP.FDB, the master ZYL.PRG and an old
  // $ZYL.FDB that is not a database.
  support::BaseSelecionada Diretorio(const std::string& nome, const Linhas& modelo = {"aplicacao.sql"}) {
    support::BaseSelecionada b;
    b.usaCatalogo = false;
    b.EDCAMINHO = Dir(nome);
    if (!modelo.empty()) CopiaDeModelo(modelo, b.EDCAMINHO + "ZYLTMP.FDB");
    CopiaDeModelo(kScriptsReferencia, b.EDCAMINHO + "ZYL.PRG");
    std::ofstream(b.EDCAMINHO + "$ZYL.FDB") << "antigo";
    return b;
  }
  run::FimAtualizacao Prepara(const support::BaseSelecionada& b) {
    run::Atualizacao a(s, ini_, cfg);
    auto fim = a.CriaReferencia(b);
    erro_ = a.erro();
    return fim;
  }
};

TEST_F(PreparacaoTest, BuildsTheReferenceFromTheTemplateAndStampsTheVersion) {
  struct Caso {
    std::optional<std::string> resposta;  // nothing: the dialog is cancelled
    std::string versao;
  };
  for (const Caso& c : {Caso{"20.02.00", "20.02.00"}, Caso{std::nullopt, "20.01.01"}}) {
    SCOPED_TRACE(c.versao);
    tela = TelaAtualizacao();
    auto b = Diretorio(c.versao);
    tela.versoes.push_back(c.resposta);
    // Left set by an earlier run that ended early: the preparation still
    // runs every step and executes its statements.
    s.VAtualizando = true;
    s.VGeraArquivo = true;
    ASSERT_EQ(Prepara(b), run::FimAtualizacao::Concluida) << erro_;
    const std::string ref = b.EDCAMINHO + "$ZYL.FDB";
    EXPECT_EQ(tela.versoesMostradas, Linhas{"20.01.01"});
    EXPECT_EQ(NaBase(b.EDCAMINHO + "ZYL.PRG", "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{c.versao});
    EXPECT_EQ(NaBase(ref, "SELECT VERSAO_BASE FROM GDIVERSOS"), Linhas{c.versao});
    EXPECT_TRUE(TemColuna(ref, "CLIENTE", "CIDADE"));
    EXPECT_EQ(NaBase(ref, "SELECT CODMSG FROM GMSG"), Linhas{"1"});
    EXPECT_EQ(tela.informacoes, Linhas{"Arquivo Dólar Criado !!!"});
    EXPECT_EQ(tela.finais, 1);
    EXPECT_TRUE(fs::exists(s.eLogFilename));
  }
}

TEST_F(PreparacaoTest, ATemplateWithVersionRowsHasEveryRowStamped) {
  auto b = Diretorio("linhas", {"aplicacao.sql", "atualizacao_alvo.sql"});
  {
    db::Conexao c(Parametros(b.EDCAMINHO + "ZYLTMP.FDB"));
    c.abre();
    c.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('01.01.01')");
  }
  ASSERT_EQ(Prepara(b), run::FimAtualizacao::Concluida) << erro_;
  EXPECT_EQ(NaBase(b.EDCAMINHO + "$ZYL.FDB", "SELECT VERSAO_BASE FROM GDIVERSOS"),
            (Linhas{"20.01.01", "20.01.01"}));
}

TEST_F(PreparacaoTest, MissingTemplateChangesNothing) {
  auto b = Diretorio("sem-modelo", {});
  EXPECT_EQ(Prepara(b), run::FimAtualizacao::ArquivoAusente);
  EXPECT_EQ(tela.informacoes, Linhas{"Arquivo " + b.EDCAMINHO + "ZYLTMP.FDB não Encontrado !!!"});
  EXPECT_EQ(LeTexto(b.EDCAMINHO + "$ZYL.FDB"), "antigo");
  EXPECT_TRUE(tela.versoesMostradas.empty());
}

}  // namespace
}  // namespace zyl::teste
