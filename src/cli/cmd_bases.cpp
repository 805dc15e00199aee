// The "bases" command: lists the base catalogue (ZYLBASE.CDS in the
// configuration directory), one base a line, tab-separated. Passwords and
// user names are never shown.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "support/catalogo.h"
#include "support/config.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

// A value on one line of the listing: tabs, line ends and other control
// characters would break the columns, so they become blanks.
std::string Coluna(std::string texto) {
  for (char& c : texto) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return texto;
}

int ListaBases() {
  const std::string caminho = support::JuntaCaminho(support::WinDir(), support::kArquivoCatalogo);
  std::vector<support::RegistroBase> bases;
  try {
    bases = support::CarregaCatalogo(caminho);
  } catch (const support::ErroCatalogo& e) {
    std::fprintf(stderr, "Erro: %s\n", e.what());
    return kErro;
  }
  std::string saida = "Descrição\tServidor\tCaminho\tArquivo\n";
  for (const support::RegistroBase& b : bases) {
    saida += Coluna(b.Descricao) + "\t" + Coluna(b.Servidor) + "\t" + Coluna(b.CAMINHO) + "\t" +
             Coluna(b.BASEDADOS) + "\n";
  }
  std::fputs(saida.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kSucesso : kErro;
}

}  // namespace

void RegistraBases(CLI::App& app, int& codigoSaida) {
  CLI::App* cmd = app.add_subcommand(
      "bases", "Lista as bases configuradas no catálogo " + std::string(support::kArquivoCatalogo) +
                   " (descrição, servidor, caminho e arquivo)");
  cmd->callback([&codigoSaida] { codigoSaida = ListaBases(); });
}

}  // namespace zyl::cli
