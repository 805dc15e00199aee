#pragma once
// Subcommands of the command-line front end. Each file registers its own
// subcommand; the callback stores the exit code in `codigoSaida`.
#include <CLI/CLI.hpp>

namespace zyl::cli {

// Exit codes of the program.
enum CodigoSaida : int {
  kSucesso = 0,      // completed, no failed statement
  kErro = 1,         // an error ended the work (message printed)
  kUso = 2,          // bad usage
  kComFalhas = 3,    // completed with failed statements
  kParado = 4,       // stopped by a check before anything was changed
                     // (another update run attached to the database...)
};

void RegistraBases(CLI::App& app, int& codigoSaida);
void RegistraSincronizar(CLI::App& app, int& codigoSaida);
void RegistraAtualizar(CLI::App& app, int& codigoSaida);
void RegistraBackup(CLI::App& app, int& codigoSaida);
void RegistraCriarReferencia(CLI::App& app, int& codigoSaida);

}  // namespace zyl::cli
