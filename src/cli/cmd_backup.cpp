// The "backup" command: the backup copy of a database file into the
// "Backup" directory beside it, as the update run makes it.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/comandos.h"
#include "cli/comum.h"
#include "cli/tela_interativa.h"
#include "run/atualizacao.h"
#include "run/backup.h"
#include "support/selecao.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

// Filled by the parser through the shared pointer; caminho is required, arquivo may stay empty.
struct Opcoes {
  std::string caminho, arquivo;
};

// Maps the backup result to an exit code: Copiado gives kSucesso with the destination printed,
// Mantido gives kParado with a note on stderr, Ausente gives kParado silently, and Falhou leaves
// the switch for kErro.
int Copia(const Opcoes& o) {
  const support::Configuracao cfg = ConfiguracaoDoPrograma();
  TelaInterativa tela;
  run::Servicos s(tela);
  run::Atualizacao atualizacao(s, ArquivoIni(), cfg);
  // An empty --arquivo keeps the file name Atualizacao takes from its configuration.
  if (!o.arquivo.empty()) atualizacao.DefineNomeArquivo(o.arquivo);
  // No server and empty credentials: the selection only carries the directory, normalised to end
  // in '/', from which ArquivoAlvo builds the source path.
  const support::BaseSelecionada b = BaseDigitada("", o.caminho, Credenciais{});
  const std::string origem = atualizacao.ArquivoAlvo(b);
  switch (run::FazBackup(s, origem, b.EDCAMINHO)) {
    case run::ResultadoBackup::Copiado:
      // EDCAMINHO already ends in '/', so "/dados/" prints as "/dados/Backup/".
      std::printf("Backup gravado em %sBackup/\n", Exibivel(b.EDCAMINHO).c_str());
      return kSucesso;
    case run::ResultadoBackup::Mantido:
      std::fprintf(stderr, "Backup não feito: a cópia de hoje foi mantida.\n");
      return kParado;
    case run::ResultadoBackup::Ausente:
      return kParado;
    case run::ResultadoBackup::Falhou:
      break;
  }
  return kErro;
}

}  // namespace

void RegistraBackup(CLI::App& app, int& codigoSaida) {
  auto o = std::make_shared<Opcoes>();
  CLI::App* cmd = app.add_subcommand("backup", "Copia o arquivo da base para o diretório Backup ao lado dele");
  cmd->add_option("--caminho", o->caminho, "Diretório da base (DIR/)")->required();
  cmd->add_option("--arquivo", o->arquivo, "Nome do arquivo da base (padrão: NomeArquivo do ZYL.INI, ou ZYL.GDB)");
  // The lambda holds the shared pointer so the options live until the parser calls back;
  // codigoSaida must outlive the parse.
  cmd->callback([o, &codigoSaida] { codigoSaida = Copia(*o); });
}

}  // namespace zyl::cli
