#pragma once
// Removal of the target's foreign keys, named primary and unique keys and
// secondary indices (option "Recriar Índices Secundários"), so that the
// synchronisation creates them again from the reference. Only objects of
// user tables are listed. In script-only mode the statements go to the
// script and the target keeps everything.
#include "run/servicos.h"

namespace zyl::run {

void RemoveChavesIndices(Servicos& s);

}  // namespace zyl::run
