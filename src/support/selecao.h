#pragma once
// The selected base: either the current record of the base catalogue or a
// base typed by hand (server, directory, user, password). Every part of the
// update learns which target database was chosen through these accessors.
#include <string>

#include "support/catalogo.h"

namespace zyl::support {

// File name of the reference copy, which lies in the target's directory.
inline const std::string ArquivoDolar = "$ZYL.FDB";

struct BaseSelecionada {
  bool usaCatalogo = true;  // true: `registro`; false: the typed fields
  RegistroBase registro;
  std::string EDCAMINHO;   // typed directory, normally ending with a separator
  std::string EDSERVIDOR;  // typed server name
  std::string EdUserName;  // typed Firebird user
  std::string edPassword;  // typed password, plain
};

// Server name, upper-cased (ASCII letters).
std::string GetServidor(const BaseSelecionada& base);

// Firebird connection string: server + ":" + directory + Sufixo. With no
// server name it is the local path alone (directory + Sufixo), which the
// client library opens with the embedded engine.
std::string GetConexao(const BaseSelecionada& base, const std::string& Sufixo);

// Firebird user name (may be empty: then the default user applies).
std::string GetUsuarioFB(const BaseSelecionada& base);

// Password in stored (scrambled) form; CriptBin of the result gives the plain
// password. A typed password is scrambled here so that both kinds agree.
std::string GetSenhaFB(const BaseSelecionada& base);

// Directory of the database on the server, as given (not normalised).
std::string GetCaminho(const BaseSelecionada& base);

// Directory + file name of the database: CAMINHO + BASEDADOS for a catalogue
// record, the typed directory + "ZYL.GDB" for a typed base. The parts are
// joined as they are, without adding a separator.
std::string GetArquivoBase(const BaseSelecionada& base);

}  // namespace zyl::support
