#pragma once
// The machine-wide configuration file ZYL.INI (in WinDir()).
//
//   [Atualizador]  Copia Automatica = 1/0   backup before updating (default 1)
//   [GERAL]        Servidor Linux   = 1/0   server runs Linux (default 0)
//                  NomeArquivo      = text  database file name (default ZYL.GDB)
//                  VERSAO_ATUAL     = text  base version reached by the last run
//                  SenhaPadraoFB    = hex   default SYSDBA password, stored as
//                                           the hex digits of CriptBin(password)
//                  EsperaBloqueio   = n     seconds a statement waits for a lock
//                                           held by another connection (default 60)
//                  EnderecoReservado= text  address of the server whose bases
//                                           described "PROGRA..." are skipped by
//                                           the update run (default none)
//
// The environment variable ZYL_SENHA_PADRAO (plain text) overrides the
// default password of the file. The password is never logged nor printed.
#include <string>
#include <vector>

namespace zyl::support {

inline constexpr const char* kArquivoIni = "ZYL.INI";
inline constexpr const char* kArquivoCatalogo = "ZYLBASE.CDS";

struct Configuracao {
  bool copiaAutomatica = true;
  bool servidorLinux = false;
  std::string nomeArquivo = "ZYL.GDB";
  std::string versaoAtual;
  std::string senhaPadrao = "orchidbay";
  int esperaBloqueio = 60;
  std::string enderecoReservado;
};

// Reads the configuration file. A missing file or key gives the default
// silently. A key present with an empty value has that value, as with the
// platform's INI readers: an empty text for the texts (NomeArquivo,
// VERSAO_ATUAL, EnderecoReservado; SenhaPadraoFB gives an empty password),
// the default for the numbers and Booleans. A file that cannot be read, is
// not a regular file, is larger than a configuration file can be, or does
// not look like an INI file (binary content), and a value that cannot be
// understood, give the defaults for what could not be read plus one warning
// text each, appended to `avisos` when it is not null. The warning about
// SenhaPadraoFB is left out when `senhaUsada` is false or ZYL_SENHA_PADRAO
// overrides the value. Never throws; never blocks on a FIFO.
Configuracao LeConfiguracao(const std::string& caminhoIni, std::vector<std::string>* avisos,
                            bool senhaUsada = true);

// Write one key ("Copia Automatica" as 1/0, "VERSAO_ATUAL" as given) into the
// file. Only that key's line changes (or one line is added, with the section
// header when the section is new); every other line, comment and line end is
// kept byte for byte. The file and its directory are created when missing. Throws std::runtime_error (message in
// Portuguese naming the file) when the file cannot be written, or when it
// exists but cannot be read or is not an INI file (it is then left untouched).
void GravaCopiaAutomatica(const std::string& caminhoIni, bool copiaAutomatica);
void GravaVersaoAtual(const std::string& caminhoIni, const std::string& versao);

}  // namespace zyl::support
