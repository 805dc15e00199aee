#pragma once
// What the synchronisation leaves different: the objects of the reference
// (`Database1`) that the target (`Database2`) still lacks or holds with
// another definition, kind by kind, with the kinds the schema steps do not
// create (CHECK constraints, procedures, triggers, PSQL functions, packages,
// exceptions). Reads both catalogues in a few bulk queries and changes
// nothing; objects that only the target has are not reported.
#include <string>
#include <vector>

#include "run/servicos.h"

namespace zyl::schema {

// The report's lines: a title, then one line per kind with differences
// ("Campos ausentes (2): T.A, T.B"), or a single line saying there is none.
std::vector<std::string> RelatorioDiferencas(run::Servicos& s);

}  // namespace zyl::schema
