// The "sincronizar" command: runs the fifteen steps of the synchronisation
// pipeline with one database as the reference and another as the target, as
// an update run does but without its other stages (unless --com-correcoes),
// and writes the update log (and, when only the differences are wanted, the
// script of the statements instead of running them).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/comandos.h"
#include "cli/comum.h"
#include "cli/terminal.h"
#include "db/fb.h"
#include "fixups/correcoes.h"
#include "fixups/versao.h"
#include "run/abertura.h"
#include "run/arquivos.h"
#include "run/exclusividade.h"
#include "run/servicos.h"
#include "run/tabelas_incompletas.h"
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
  std::string relatorio;  // text file of the report of differences
};

// Milliseconds to wait after the last commit, before the report (tests send
// a signal in that moment); 0 when not set.
int PausaAposGravar() {
  const char* v = std::getenv("ZYL_TESTE_PAUSA_APOS_GRAVAR");
  return v ? std::atoi(v) : 0;
}

int Sincroniza(const Opcoes& o) {
  const support::Configuracao cfg = ConfiguracaoDoPrograma();
  // The password is never taken from the command line nor shown.
  const Credenciais cred = CredenciaisFirebird(cfg);

  // The log and the script are checked before anything is opened or
  // changed: neither may be one of the databases (nor any other database),
  // and both must be writable where they are.
  try {
    std::vector<std::string> outros;
    if (o.apenasDiferenca) outros.push_back(o.script);
    run::ConfereArquivoSaida(o.log, "log", {o.origem, o.destino}, outros);
    if (o.apenasDiferenca) run::ConfereArquivoSaida(o.script, "script", {o.origem, o.destino}, {o.log});
    if (!o.relatorio.empty()) {
      std::vector<std::string> jaUsados{o.log};
      if (o.apenasDiferenca) jaUsados.push_back(o.script);
      run::ConfereArquivoSaida(o.relatorio, "relatório", {o.origem, o.destino}, jaUsados);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Erro: %s\nNada foi alterado.\n", TextoDeTela(e.what()).c_str());
    return kErro;
  }

  TelaTerminal tela;
  run::Servicos s(tela);
  // sincronizar is the update run's pipeline (without the fix-ups unless
  // asked for), so it runs the way an update run does: VAtualizando set, and
  // steps 13 and 14 skipped (only the reference preparation, which starts
  // from an empty template, runs them). Their statements do not go through
  // the script either, so a difference run leaves the target as it was.
  s.VAtualizando = true;
  s.VGeraArquivo = o.apenasDiferenca;
  s.eLogFilename = o.log;
  s.Database1.parametros() = ParametrosDe(o.origem, cred, cfg);
  s.Database2.parametros() = ParametrosDe(o.destino, cred, cfg);

  std::string erro;
  std::vector<std::string> relatorio;
  std::string paradoPor;         // a check or the operator stopped the run before any change
  bool outraAtualizacao = false;  // the check: another update run is on the target
  bool interrompido = false;     // a signal stopped it
  bool gravado = false;          // the last commit was made
  int falhasCorrecoes = 0;
  try {
    const run::CharsetsDasBases cs = run::AbreBases(s);
    if (cs.transliterando) {
      s.AddLog("Conjuntos de caracteres diferentes (referência " + cs.referencia + ", destino " + cs.alvo +
               "): os textos são convertidos pelo servidor.");
    }
    // One update run at a time on a database.
    run::MarcaConexao(s.Database1);
    if (auto outra = run::ConfereExclusividade(s.Database2, Exibivel(o.destino))) {
      paradoPor = *outra;
      outraAtualizacao = true;
    } else {
      schema::Estrutura estrutura(s);
      if (o.comCorrecoes) {
        // As an update run does: fix-ups before, the pipeline, fix-ups after.
        fixups::Correcoes correcoes(s, estrutura);
        run::ReparaTabelasIncompletas(s);
        if (!correcoes.BeforeUpdate()) {
          paradoPor = "Encerrado a pedido antes das correções; o destino não foi atualizado.";
        } else {
          estrutura.AtualizaEstrutura();
          relatorio = estrutura.relatorio();
          correcoes.AfterUpdate();
        }
        falhasCorrecoes = correcoes.Falhas();
      } else {
        // Both versions, as the fix-ups read them (nothing is created; a
        // missing GDIVERSOS reads as empty): step 10 grants the financial
        // options only on a target without a recorded version.
        fixups::LeVersoes(s, false);
        run::ReparaTabelasIncompletas(s);
        estrutura.AtualizaEstrutura();
        relatorio = estrutura.relatorio();
      }
    }
    s.Database2.fecha();  // the last commit
    gravado = true;
    if (int pausa = PausaAposGravar(); pausa > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
    s.Database1.fecha();
  } catch (const Interrompido& e) {
    interrompido = true;
    erro = "Sincronização interrompida pelo sinal " + NomeSinal(e.sinal()) +
           ": o que ainda não estava gravado foi desfeito; o que já estava gravado fica no destino. Execute de "
           "novo para completá-la.";
    try {
      s.Database2.rollback();
      s.Database2.fecha();
    } catch (const std::exception&) {
    }
  } catch (const std::exception& e) {
    erro = e.what();
    if (erro.empty()) erro = "erro desconhecido";
  }
  tela.termina();

  if (outraAtualizacao) {
    // Stopped by a check before anything was changed: the log of the run
    // that is under way is left alone.
    std::fprintf(stderr, "%s\n", TextoDeTela(paradoPor).c_str());
    return kParado;
  }
  if (!erro.empty() && !interrompido) s.AddLog("Sincronização interrompida: " + erro);
  if (interrompido) s.AddLog(erro);

  int codigo = kSucesso;
  try {
    s.GravaLog();
    if (erro.empty() && paradoPor.empty() && o.apenasDiferenca) run::GravaLinhas(o.script, s.MemoSQL);
    if (erro.empty() && paradoPor.empty() && !o.relatorio.empty()) run::GravaLinhas(o.relatorio, relatorio, true);
  } catch (const std::exception& e) {
    if (erro.empty()) erro = e.what();
    else std::fprintf(stderr, "Erro: %s\n", TextoDeTela(e.what()).c_str());
  }

  if (!erro.empty()) {
    std::fprintf(stderr, "Erro: %s\n", TextoDeTela(erro).c_str());
    return kErro;
  }
  if (!paradoPor.empty()) {
    std::printf("%s\n", TextoDeTela(paradoPor).c_str());
    return kParado;
  }
  if (s.vErrorsCount + falhasCorrecoes > 0) {
    std::printf("Sincronização concluída com %d comando(s) com falha; veja o log %s\n",
                s.vErrorsCount + falhasCorrecoes, Exibivel(o.log).c_str());
    codigo = kComFalhas;
  } else {
    std::printf("Sincronização concluída sem falhas.\n");
  }
  if (o.apenasDiferenca) std::printf("Script gravado em %s\n", Exibivel(o.script).c_str());
  if (gravado && SinalRecebido() != 0) {
    std::printf("Sinal %s recebido depois da última gravação: a sincronização já estava completa.\n",
                NomeSinal(SinalRecebido()).c_str());
  }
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
  cmd->add_option("--relatorio", o->relatorio,
                  "Arquivo texto com o relatório do que a sincronização deixa diferente da referência");
  cmd->callback([o, &codigoSaida] { codigoSaida = Sincroniza(*o); });
}


}  // namespace zyl::cli
