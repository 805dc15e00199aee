#pragma once
// Tables left unusable by an interrupted creation (the engine killed during
// CREATE TABLE): their catalogue rows exist but they have no format
// (RDB$RELATIONS.RDB$FORMAT NULL), so every use of them fails ("Column
// unknown") while the catalogue looks complete, and the synchronisation,
// which compares names, would never create them again. Found at the start of
// a run, reported in the log, and, when they hold no rows and the reference
// has them, dropped so that the pipeline creates them again from the
// reference (with their keys, indices and foreign keys). Shared by the
// update run and the sincronizar command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/fb.h"
#include "run/servicos.h"

namespace zyl::run {

struct TabelaIncompleta {
  std::string nome;                // trimmed
  std::optional<int64_t> linhas;   // nothing when they cannot be counted
};

// The user tables of the database of `conexao` without a format (views,
// external and virtual tables are not tables here). Throws db::Erro.
std::vector<TabelaIncompleta> TabelasIncompletas(db::Conexao& conexao);

// Finds the target's incomplete tables and logs each; outside script-only
// mode, drops (through ExecutaSQL, so a failure is counted and logged with
// its statement) those that hold no rows and exist in the reference, and
// commits. In script-only mode nothing is changed (only logged). Returns the
// names of the tables dropped.
std::vector<std::string> ReparaTabelasIncompletas(Servicos& s);

}  // namespace zyl::run
