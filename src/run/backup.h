#pragma once
// File copies of the update run: the backup copy of a target database file
// and the copy of a located reference database. A copy is written under a
// temporary name in the destination's directory and renamed into place only
// when complete, so a copy that fails (no space, no rights) never destroys
// the file that was there before.
#include <string>

#include "run/servicos.h"

namespace zyl::run {

// Copies `origem` to `destino`, keeping the source's modification time.
// With `substitui` false an existing `destino` is left alone and the copy
// fails. Returns an empty text on success, else the reason (system message).
std::string CopiaArquivo(const std::string& origem, const std::string& destino, bool substitui);

// Whether the file exists (any kind of file).
bool ArquivoExiste(const std::string& caminho);

enum class ResultadoBackup {
  Copiado,   // the copy was made
  Ausente,   // the source file was not found
  Mantido,   // a copy of the same day exists and the operator kept it
  Falhou,    // the copy failed; the old copy, if any, is intact
};

// The backup copy of the database file `origem` into `caminho` + "Backup":
// asks before replacing a copy made on the same day; a missing source and a
// failed copy are shown and logged.
ResultadoBackup FazBackup(Servicos& s, const std::string& origem, const std::string& caminho);

}  // namespace zyl::run
