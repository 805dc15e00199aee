#pragma once
// Preparation of the reference database $ZYL.FDB: the base version of the
// master database shown and edited in the version dialog, and the version
// stamped into the new reference. The whole preparation is
// `Atualizacao::CriaReferencia`.
#include <string>

#include "run/servicos.h"

namespace zyl::run {

// The version dialog over the master database (`Database1`): shows its
// current version (first row of GDIVERSOS, empty when none) and, when the
// operator confirms, writes the edited version into every row. True when a
// version was written.
bool DialogoVersao(Servicos& s);

// Writes `versao` into the new reference (`Database2`): one row inserted when
// GDIVERSOS is empty, else every row updated. Committed.
void CarimbaVersao(Servicos& s, const std::string& versao);

}  // namespace zyl::run
