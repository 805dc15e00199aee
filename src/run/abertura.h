#pragma once
// Opening the two connections of a run (the reference `Database1`, the
// target `Database2`), with the character set rule: two databases whose
// default character sets differ are connected with the connection character
// set UTF8 on both, so that the engine transliterates every text (copied as
// bytes, Windows-1252 text would arrive garbled in a UTF8 database, or be
// refused as "Malformed string"); with the same character set, or NONE on
// either side (whose bytes cannot be transliterated), no connection
// character set is given and texts pass byte for byte as before.
#include <string>

#include "run/servicos.h"

namespace zyl::run {

struct CharsetsDasBases {
  std::string referencia;  // default character set of the reference ("NONE" when none)
  std::string alvo;        // of the target
  bool transliterando = false;  // both connections use UTF8
};

// Default character set of the database of an open connection.
std::string CharsetPadrao(db::Conexao& conexao);

// Opens both connections of `s` (with the parameters they hold), and opens
// them again with UTF8 when the rule above asks for it. Throws db::Erro; a
// connection that was opened is closed again on a failure.
CharsetsDasBases AbreBases(Servicos& s);

}  // namespace zyl::run
