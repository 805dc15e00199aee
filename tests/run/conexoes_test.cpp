// The connected-users check: the attachment count on the target and the
// open logins of the business application.
#include "run/conexoes.h"

#include <gtest/gtest.h>

#include "cenario_atualizacao.h"

namespace zyl::teste {
namespace {

class ConexoesTest : public ::testing::Test {
 protected:
  void Abre(const Linhas& scripts) {
    base_ = DirTemp() + "/alvo.fdb";
    CopiaDeModelo(scripts, base_);
    s.Database2.parametros() = Parametros(base_);
    s.Database2.abre();
  }
  std::string base_;
  TelaAtualizacao tela;
  run::Servicos s{tela};
};

TEST_F(ConexoesTest, CountsOtherUserAttachmentsOfTheTargetOnly) {
  Abre(kScriptsAlvo);
  // The run's own target connection is one; the count's own is left out, and
  // so are the engine's system attachments.
  EXPECT_EQ(run::ContaConexoes(Parametros(base_)), 1);
  db::Conexao outra(Parametros(base_));
  outra.abre();
  EXPECT_EQ(run::ContaConexoes(Parametros(base_)), 2);
  outra.fecha();
  s.Database2.fecha();
  EXPECT_EQ(run::ContaConexoes(Parametros(base_)), 0);
  EXPECT_EQ(run::ContaConexoes(Parametros(base_ + ".nao-existe")), -1);
}

TEST_F(ConexoesTest, OpenLoginsAreShownWhenOthersAreConnected) {
  Abre({"aplicacao.sql", "atualizacao_alvo.sql", "atualizacao_logins.sql"});
  const Logins abertos = {{"MARIA", "CAIXA-01"}, {"JOÃO", "ESCRITÓRIO"}};
  struct Caso {
    int conexoes;
    bool resposta;  // true: "&Continua"; false: "Cancelar", Esc or the window closed
    bool mostra, resultado;
  };
  for (Caso c : {Caso{2, true, true, true}, Caso{2, false, true, false}, Caso{-1, false, true, false},
                 Caso{0, false, false, true}}) {
    SCOPED_TRACE(c.conexoes);
    tela = TelaAtualizacao();
    tela.respostasUsuarios.push_back(c.resposta);
    EXPECT_EQ(run::VerificaUsuarios(s, c.conexoes), c.resultado);
    ASSERT_EQ(tela.usuarios.size(), c.mostra ? 1u : 0u);
    if (c.mostra) {
      EXPECT_EQ(tela.usuarios[0].first, "Existem " + std::to_string(c.conexoes) + " conexões ativas neste banco.");
      EXPECT_EQ(tela.usuarios[0].second, abertos);
    }
  }
}

TEST_F(ConexoesTest, NoOpenLoginOrNoLoginTableShowsNothing) {
  for (bool temTabela : {true, false}) {
    SCOPED_TRACE(temTabela);
    s.Database2.fecha();
    s.MemoLog.clear();
    tela = TelaAtualizacao();
    Abre(temTabela ? kScriptsAlvo : Linhas{"basico.sql"});
    EXPECT_TRUE(run::VerificaUsuarios(s, 3));
    EXPECT_TRUE(tela.usuarios.empty());
    EXPECT_EQ(SemHora(s.MemoLog),
              temTabela ? Linhas{}
                        : Linhas{"Tabela GLOGIN não encontrada no destino: nenhum login aberto a verificar"});
  }
}

}  // namespace
}  // namespace zyl::teste
