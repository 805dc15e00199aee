#pragma once
// A table as an interrupted CREATE TABLE of the embedded engine leaves it
// (the engine killed while it wrote the table's catalogue): its catalogue
// rows exist but RDB$RELATIONS.RDB$FORMAT is NULL. Killing the engine does
// not leave that state reproducibly, so the tests make it by setting the
// null flag of RDB$FORMAT in the stored RDB$RELATIONS record of the table,
// in the closed database file (on-disk structure 12, Firebird 3).
#include <string>

namespace zyl::teste {

// Sets RDB$FORMAT of `tabela` to NULL in the database file `arquivo` (no
// attachment may be open). Returns the number of records changed: 1 when
// done, 0 when the record was not found in a form this helper changes.
int TiraFormato(const std::string& arquivo, const std::string& tabela);

}  // namespace zyl::teste
