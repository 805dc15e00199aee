// The "criar-referencia" command: builds the reference database $ZYL.FDB in
// a directory from the empty template ZYLTMP.FDB and the master ZYL.PRG, and
// stamps it with the master's base version (given, asked on the terminal,
// or kept).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/comandos.h"
#include "cli/comum.h"
#include "cli/tela_interativa.h"
#include "run/atualizacao.h"
#include "support/selecao.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

struct Opcoes {
  // An empty versao means the version is asked on the terminal, or kept when there is none.
  std::string servidor, caminho, versao, log = "Atualiza.txt";
};

int Cria(const Opcoes& o) {
  // Checked before any configuration is read or anything opened; ValidationError is a CLI11
  // ParseError, which main turns into kUso.
  if (!o.versao.empty() && !VersaoValida(o.versao))
    throw CLI::ValidationError("--versao", "use NN.NN.NN (por exemplo 14.10.00): " + Exibivel(o.versao));
  const support::Configuracao cfg = ConfiguracaoDoPrograma();
  const Credenciais cred = CredenciaisFirebird(cfg);
  // confirmado false, so no confirmation is accepted automatically; a given version is answered by
  // versaoBase without asking.
  TelaInterativa tela(false, o.versao.empty() ? std::nullopt : std::optional<std::string>(o.versao));
  run::Servicos s(tela);
  // Binds the screen to the services so the answers are logged, and sets the log file and the
  // credentials of both connections.
  PreparaServicos(s, tela, o.log, cred, cfg);
  run::Atualizacao atualizacao(s, ArquivoIni(), cfg);
  const support::BaseSelecionada b = BaseDigitada(o.servidor, o.caminho, cred);
  const run::FimAtualizacao fim = atualizacao.CriaReferencia(b);
  tela.termina();
  switch (fim) {
    case run::FimAtualizacao::Concluida:
      // Finishing with failed statements still counts as done but exits kComFalhas (3) instead of
      // kSucesso.
      if (s.vErrorsCount > 0) {
        std::printf("%s%s criado na versão %s, com %d comando(s) com falha; veja o log %s\n",
                    Exibivel(b.EDCAMINHO).c_str(), support::ArquivoDolar.c_str(), s.VVersaoNova.c_str(),
                    s.vErrorsCount, Exibivel(o.log).c_str());
        return kComFalhas;
      }
      std::printf("%s%s criado na versão %s\n", Exibivel(b.EDCAMINHO).c_str(), support::ArquivoDolar.c_str(),
                  s.VVersaoNova.c_str());
      return kSucesso;
    // A missing input file stops with kParado and no message printed here.
    case run::FimAtualizacao::ArquivoAusente:
      return kParado;
    // Any other ending falls through to the error text kept by atualizacao and exits kErro.
    default:
      break;
  }
  std::fprintf(stderr, "Erro: %s\n", TextoDeTela(atualizacao.erro()).c_str());
  return kErro;
}

}  // namespace

void RegistraCriarReferencia(CLI::App& app, int& codigoSaida) {
  auto o = std::make_shared<Opcoes>();
  CLI::App* cmd = app.add_subcommand(
      "criar-referencia",
      "Cria $ZYL.FDB no diretório a partir de ZYLTMP.FDB (modelo vazio) e ZYL.PRG (base mestre)");
  cmd->add_option("--caminho", o->caminho, "Diretório de ZYLTMP.FDB e ZYL.PRG (DIR/)")->required();
  cmd->add_option("--servidor", o->servidor, "Servidor das bases (vazio: arquivos locais)");
  cmd->add_option("--versao", o->versao, "Versão da base (NN.NN.NN) gravada na mestre e na referência");
  cmd->add_option("--log", o->log, "Arquivo do log (padrão Atualiza.txt)");
  // The callback keeps the options alive through the shared pointer and stores Cria's exit code.
  cmd->callback([o, &codigoSaida] { codigoSaida = Cria(*o); });
}

}  // namespace zyl::cli
