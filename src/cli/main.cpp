// Command-line front end of the ZYL database updater.
#include <exception>
#include <iostream>

#include "cli/comandos.h"

int main(int argc, char** argv) {
  CLI::App app{"Atualizador de Base de Dados ZYL (linha de comando)", "zyl-atualizador-cli"};
  app.require_subcommand(1);
  int codigo = zyl::cli::kSucesso;
  zyl::cli::RegistraBases(app, codigo);
  zyl::cli::RegistraSincronizar(app, codigo);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : zyl::cli::kUso;
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << "\n";
    return zyl::cli::kErro;
  }
  return codigo;
}
