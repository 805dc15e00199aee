// The "sincronizar" command: runs the fifteen steps of the synchronisation
// pipeline with one database as the reference and another as the target,
// outside an update run, and writes the update log (and, when only the
// differences are wanted, the script of the statements instead of running
// them).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "cli/comum.h"
#include "cli/terminal.h"
#include "db/fb.h"
#include "fixups/correcoes.h"
#include "run/servicos.h"
#include "run/tela.h"
#include "schema/estrutura.h"
#include "support/config.h"
#include "support/texto.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

struct Opcoes {
  std::string origem, destino;
  bool apenasDiferenca = false;
  bool comCorrecoes = false;  // the version-gated fix-ups around the pipeline
  std::string script = "ZYL.DIF";
  std::string log = "Atualiza.txt";
};

int Sincroniza(const Opcoes& o) {
  const support::Configuracao cfg = ConfiguracaoDoPrograma();
  // The password is never taken from the command line nor shown.
  const Credenciais cred = CredenciaisFirebird(cfg);

  TelaTerminal tela;
  run::Servicos s(tela);
  // Outside an update run the parameter and message steps do their work, as
  // when the reference database is prepared. They write to the target
  // directly, not through the script, so a difference run skips them: it
  // must leave the target as it found it.
  s.VAtualizando = o.apenasDiferenca || o.comCorrecoes;
  s.VGeraArquivo = o.apenasDiferenca;
  s.eLogFilename = o.log;
  s.Database1.parametros() = ParametrosDe(o.origem, cred, cfg);
  s.Database2.parametros() = ParametrosDe(o.destino, cred, cfg);

  std::string erro;
  bool parado = false;
  int falhasCorrecoes = 0;
  try {
    s.Database1.abre();
    s.Database2.abre();
    schema::Estrutura estrutura(s);
    if (o.comCorrecoes) {
      // As an update run does: fix-ups before, the pipeline, fix-ups after.
      fixups::Correcoes correcoes(s, estrutura);
      parado = !correcoes.BeforeUpdate();
      if (!parado) {
        estrutura.AtualizaEstrutura();
        correcoes.AfterUpdate();
      }
      falhasCorrecoes = correcoes.Falhas();
    } else {
      estrutura.AtualizaEstrutura();
    }
    s.Database2.fecha();
    s.Database1.fecha();
  } catch (const std::exception& e) {
    erro = e.what();
    if (erro.empty()) erro = "erro desconhecido";
  }
  tela.termina();
  if (!erro.empty()) s.AddLog("Sincronização interrompida: " + erro);

  int codigo = kSucesso;
  try {
    s.GravaLog();
    if (erro.empty() && o.apenasDiferenca) run::GravaLinhas(o.script, s.MemoSQL);
  } catch (const std::exception& e) {
    if (erro.empty()) erro = e.what();
    else std::fprintf(stderr, "Erro: %s\n", support::ParaExibicao(e.what()).c_str());
  }

  if (!erro.empty()) {
    std::fprintf(stderr, "Erro: %s\n", support::ParaExibicao(erro).c_str());
    codigo = kErro;
  } else if (parado) {
    std::printf("Encerrado a pedido antes das correções; o destino não foi atualizado.\n");
    return kParado;
  } else if (s.vErrorsCount + falhasCorrecoes > 0) {
    std::printf("Sincronização concluída com %d comando(s) com falha; veja o log %s\n",
                s.vErrorsCount + falhasCorrecoes, o.log.c_str());
    codigo = kComFalhas;
  } else {
    std::printf("Sincronização concluída sem falhas.\n");
  }
  if (o.apenasDiferenca && erro.empty()) std::printf("Script gravado em %s\n", o.script.c_str());
  return codigo;
}

}  // namespace

void RegistraSincronizar(CLI::App& app, int& codigoSaida) {
  auto o = std::make_shared<Opcoes>();
  CLI::App* cmd = app.add_subcommand(
      "sincronizar",
      "Cria no destino os objetos da referência que lhe faltam e atualiza os dados de sistema "
      "(usuário e senha: ISC_USER e ISC_PASSWORD, ou os padrões da configuração)");
  cmd->add_option("--origem", o->origem, "Base de referência (caminho local, ou servidor:caminho)")->required();
  cmd->add_option("--destino", o->destino, "Base a atualizar (caminho local, ou servidor:caminho)")->required();
  CLI::Option* dif = cmd->add_flag("--apenas-diferenca", o->apenasDiferenca,
                                   "Apenas gera o script de diferença, sem alterar o destino");
  cmd->add_option("--script", o->script, "Arquivo do script de diferença (padrão ZYL.DIF)")->needs(dif);
  cmd->add_flag("--com-correcoes", o->comCorrecoes,
                "Aplica também as correções de versão antes e depois da sincronização, como numa atualização");
  cmd->add_option("--log", o->log, "Arquivo do log da atualização (padrão Atualiza.txt)");
  cmd->callback([o, &codigoSaida] { codigoSaida = Sincroniza(*o); });
}


}  // namespace zyl::cli
