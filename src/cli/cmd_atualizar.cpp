// The "atualizar" command: the update run of the wizard without a window,
// over a typed base or bases of the catalogue, with the options of the
// update page as flags. Questions are asked on the terminal (or answered
// No / Cancel without one); progress goes to stderr.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "cli/comum.h"
#include "cli/tela_interativa.h"
#include "run/atualizacao.h"
#include "run/servicos.h"
#include "support/catalogo.h"
#include "support/config.h"
#include "support/selecao.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

// Filled by the CLI11 options of RegistraAtualizar and read by Atualiza once parsing is done.
struct Opcoes {
  std::string servidor, caminho, arquivo;
  std::vector<std::string> bases;
  bool todas = false;
  bool semBackup = false, recriarIndices = false, apenasDiferenca = false, semVerificarConexoes = false,
       manterReferencia = false, sim = false;
  std::string log = "Atualiza.txt";
};

// The catalogue rows chosen by description (or all), in catalogue order.
std::vector<support::BaseSelecionada> BasesDoCatalogo(const Opcoes& o) {
  // The catalogue file lives in the WinDir directory.
  const std::string arquivo = support::JuntaCaminho(support::WinDir(), support::kArquivoCatalogo);
  const std::vector<support::RegistroBase> registros = support::CarregaCatalogo(arquivo);
  std::vector<support::BaseSelecionada> r;
  // One flag per --base value, so each description that matches no row can be reported.
  std::vector<bool> achada(o.bases.size(), false);
  for (const auto& reg : registros) {
    bool escolhida = o.todas;
    for (size_t i = 0; i < o.bases.size(); ++i) {
      // Descriptions are compared trimmed. A row named by several --base values is still added
      // once, and rows keep catalogue order rather than command-line order.
      if (support::Trim(reg.Descricao) == support::Trim(o.bases[i])) {
        escolhida = true;
        achada[i] = true;
      }
    }
    if (!escolhida) continue;
    support::BaseSelecionada b;
    b.usaCatalogo = true;
    b.registro = reg;
    r.push_back(std::move(b));
  }
  // The first unmatched description throws, listing every description in the catalogue.
  for (size_t i = 0; i < o.bases.size(); ++i) {
    if (achada[i]) continue;
    std::string nomes;
    for (const auto& reg : registros) nomes += (nomes.empty() ? "" : ", ") + reg.Descricao;
    throw CLI::ValidationError("--base", "base não encontrada no catálogo " + arquivo + ": " +
                                             Exibivel(o.bases[i]) + " (bases: " + Exibivel(nomes) + ")");
  }
  // The list can only be empty with --todas and a catalogue without rows, since any unmatched
  // --base has already thrown.
  if (r.empty()) throw CLI::ValidationError("--todas", "o catálogo " + arquivo + " não tem bases");
  return r;
}

int Atualiza(const Opcoes& o) {
  const bool digitada = !o.caminho.empty();
  // Exactly one kind of source is allowed: giving both a typed path and a catalogue selection, or
  // neither, is rejected.
  if (digitada == (o.todas || !o.bases.empty()))
    throw CLI::ValidationError("atualizar", "indique a base: --caminho DIR/ (base digitada) ou --base DESCRIÇÃO / "
                                            "--todas (bases do catálogo)");
  if (!o.servidor.empty() && !digitada)
    throw CLI::ValidationError("--servidor", "--servidor vale só com --caminho (base digitada)");

  const support::Configuracao cfg = ConfiguracaoDoPrograma();
  const Credenciais cred = CredenciaisFirebird(cfg);

  std::vector<support::BaseSelecionada> bases;
  if (digitada) {
    bases.push_back(BaseDigitada(o.servidor, o.caminho, cred));
  } else {
    try {
      // A catalogue read error ends with kErro; a ValidationError goes on to the caller of the
      // CLI11 callback.
      bases = BasesDoCatalogo(o);
    } catch (const support::ErroCatalogo& e) {
      std::fprintf(stderr, "Erro: %s\n", TextoDeTela(e.what()).c_str());
      return kErro;
    }
  }

  TelaInterativa tela(o.sim);
  run::Servicos s(tela);
  PreparaServicos(s, tela, o.log, cred, cfg);
  run::Atualizacao atualizacao(s, ArquivoIni(), cfg);
  // --arquivo replaces the database file name for every base.
  if (!o.arquivo.empty()) atualizacao.DefineNomeArquivo(o.arquivo);

  run::OpcoesAtualizacao op;
  // The "sem"/"manter" flags turn off options that are on by default.
  op.CHE_COPIA = !o.semBackup;
  op.CHERECRIAINDICES = o.recriarIndices;
  op.CHEDIF = o.apenasDiferenca;
  op.CHEVERCONN = !o.semVerificarConexoes;
  op.chkExcluirDollar = !o.manterReferencia;

  const run::FimAtualizacao fim = atualizacao.Executa(bases, op);
  tela.termina();
  // Takes the last log line without its first ten characters; with an empty log the text is empty.
  const std::string ultima = s.MemoLog.empty() ? std::string() : s.MemoLog.back().substr(10);
  switch (fim) {
    case run::FimAtualizacao::Concluida:
      if (!atualizacao.erro().empty()) {  // the run ended well but its log could not be saved
        std::fprintf(stderr, "Erro: %s\n", TextoDeTela(atualizacao.erro()).c_str());
        return kErro;
      }
      // Failed commands of the run and failed corrections are added together; any of them gives
      // kComFalhas.
      if (s.vErrorsCount + atualizacao.falhasCorrecoes() > 0) {
        std::printf("Atualização concluída com %d comando(s) com falha; veja o log %s\n",
                    s.vErrorsCount + atualizacao.falhasCorrecoes(), Exibivel(o.log).c_str());
        return kComFalhas;
      }
      std::printf("Atualização concluída sem falhas; log em %s\n", Exibivel(o.log).c_str());
      return kSucesso;
    // When the run was not confirmed, nothing was changed; the hint names --sim.
    case run::FimAtualizacao::NaoConfirmada:
      std::fprintf(stderr, "Atualização não confirmada: nada foi alterado (use --sim para confirmar).\n");
      return kParado;
    case run::FimAtualizacao::ArquivoAusente:
    case run::FimAtualizacao::UsuariosConectados:
    // These three stops report the last log line as the reason.
    case run::FimAtualizacao::ParadaAntecipada:
      std::fprintf(stderr, "Atualização parada: %s (log em %s)\n", TextoDeTela(ultima).c_str(),
                   Exibivel(o.log).c_str());
      return kParado;
    case run::FimAtualizacao::Recusada:
      std::fprintf(stderr, "Atualização recusada: %s\n", TextoDeTela(atualizacao.erro()).c_str());
      return kParado;
    // Erro leaves the switch and reaches the shared error message below, as does any value not
    // listed.
    case run::FimAtualizacao::Erro:
      break;
  }
  std::fprintf(stderr, "Erro: %s\n", TextoDeTela(atualizacao.erro()).c_str());
  return kErro;
}

}  // namespace

void RegistraAtualizar(CLI::App& app, int& codigoSaida) {
  // The options live in a shared_ptr held by the callback, so they outlive this function.
  auto o = std::make_shared<Opcoes>();
  CLI::App* cmd = app.add_subcommand(
      "atualizar",
      "Atualiza bases de dados a partir da referência $ZYL.FDB do diretório de cada base (usuário e senha: "
      "ISC_USER e ISC_PASSWORD, ou os do catálogo, ou os padrões da configuração)");
  cmd->add_option("--servidor", o->servidor, "Servidor da base digitada (vazio: arquivo local)");
  cmd->add_option("--caminho", o->caminho, "Diretório da base digitada (DIR/)");
  cmd->add_option("--arquivo", o->arquivo, "Nome do arquivo da base (padrão: NomeArquivo do ZYL.INI, ou ZYL.GDB)");
  cmd->add_option("--base", o->bases, "Descrição de uma base do catálogo (pode repetir)");
  cmd->add_flag("--todas", o->todas, "Todas as bases do catálogo");
  cmd->add_flag("--sem-backup", o->semBackup, "Não faz o backup automático antes de atualizar");
  cmd->add_flag("--recriar-indices", o->recriarIndices, "Recriar Índices Secundários");
  cmd->add_flag("--apenas-diferenca", o->apenasDiferenca,
                "Apenas verificar Diferença: grava ZYL.DIF no diretório de cada base, sem alterá-la");
  cmd->add_flag("--sem-verificar-conexoes", o->semVerificarConexoes, "Não verifica as conexões ativas");
  cmd->add_flag("--manter-referencia", o->manterReferencia, "Não exclui $ZYL.FDB após atualizar");
  cmd->add_option("--log", o->log, "Arquivo do log da atualização (padrão Atualiza.txt)");
  cmd->add_flag("--sim", o->sim, "Confirma a atualização sem perguntar");
  // The callback runs only when "atualizar" is parsed, and writes the exit code through the
  // reference, which must outlive the parse.
  cmd->callback([o, &codigoSaida] { codigoSaida = Atualiza(*o); });
}

}  // namespace zyl::cli
