// Command-line front end of the ZYL database updater.
#include <exception>
#include <iostream>
#include <string>

#include "cli/comandos.h"
#include "cli/comum.h"

int main(int argc, char** argv) {
  zyl::cli::IniciaPrograma();
  zyl::cli::InstalaSinais();

  CLI::App app{"Atualizador de Base de Dados ZYL (linha de comando)", "zyl-atualizador-cli"};
  app.require_subcommand(1);
  int codigo = zyl::cli::kSucesso;
  zyl::cli::RegistraBases(app, codigo);
  zyl::cli::RegistraSincronizar(app, codigo);
  zyl::cli::RegistraAtualizar(app, codigo);
  zyl::cli::RegistraBackup(app, codigo);
  zyl::cli::RegistraCriarReferencia(app, codigo);

  // A first word that is neither an option nor a command is named, with the
  // commands there are (the parser would only say that one is required).
  if (argc > 1 && argv[1][0] != '-') {
    const std::string palavra = argv[1];
    bool conhecido = false;
    std::string nomes;
    for (const CLI::App* sub : app.get_subcommands({})) {
      conhecido = conhecido || sub->check_name(palavra);
      nomes += (nomes.empty() ? "" : ", ") + sub->get_name();
    }
    if (!conhecido) {
      std::cerr << "Erro: comando desconhecido: " << zyl::cli::Exibivel(palavra) << " (comandos: " << nomes
                << "; veja --help)\n";
      return zyl::cli::kUso;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : zyl::cli::kUso;
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << zyl::cli::TextoDeTela(e.what()) << "\n";
    return zyl::cli::kErro;
  }
  return codigo;
}
