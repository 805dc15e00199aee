#pragma once
// Pieces shared by the commands that open databases (sincronizar,
// atualizar): program start, the configuration with its warnings, the
// Firebird credentials, the connection parameters, SIGINT/SIGTERM handling
// and texts made safe to echo. Exit codes: cli/comandos.h.
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/comandos.h"
#include "db/fb.h"
#include "support/config.h"

namespace zyl::cli {

// Program start: the locale from the environment (LC_ALL, LANG...), so that
// file names with accented characters reach the client library as the
// system writes them; "C.UTF-8" when the environment names none.
void IniciaPrograma();

// Path of ZYL.INI in the configuration directory (support::WinDir()).
std::string ArquivoIni();

// ZYL.INI of the configuration directory. Its warnings
// are printed on stderr as "Aviso: ...", except the one about the default
// password when that value is not used (ISC_PASSWORD or ZYL_SENHA_PADRAO
// set).
support::Configuracao ConfiguracaoDoPrograma();

struct Credenciais {
  std::string usuario;
  std::string senha;  // plain; never printed nor logged
};
// User: ISC_USER, else "SYSDBA". Password: ISC_PASSWORD, else the
// configured default (ZYL_SENHA_PADRAO, else ZYL.INI's SenhaPadraoFB, else
// the built-in default). Never taken from the command line.
Credenciais CredenciaisFirebird(const support::Configuracao& cfg);

// Parameters of a connection to `database` with the credentials and the
// configured lock wait (GERAL/EsperaBloqueio).
db::ParametrosConexao ParametrosDe(const std::string& database, const Credenciais& c,
                                   const support::Configuracao& cfg);

// SIGINT and SIGTERM: the first one is recorded (the run stops at its next
// cancellation point, see VerificaInterrupcao); a second one ends the
// program at once with the default action. Call once, at program start.
void InstalaSinais();
// The first signal received (0: none).
int SinalRecebido();
// "SIGINT", "SIGTERM" or "sinal N".
std::string NomeSinal(int sinal);

// Raised at a cancellation point after a signal.
class Interrompido : public std::runtime_error {
 public:
  explicit Interrompido(int sinal);
  int sinal() const { return sinal_; }

 private:
  int sinal_;
};
// Throws Interrompido when a signal was received.
void VerificaInterrupcao();

// A name given by the user or the system (file names, paths) made safe to
// print: valid UTF-8 is kept; any other byte and every control character is
// shown as \xNN.
std::string Exibivel(std::string_view nome);
// A text of the run (log line, server message) for the terminal: Windows-1252
// bytes converted (support::ParaExibicao), control characters other than
// line breaks and tabs shown as \xNN.
std::string TextoDeTela(std::string_view texto);

}  // namespace zyl::cli
