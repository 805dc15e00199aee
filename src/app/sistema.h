#pragma once
// Facts of the machine and of the running threads for the error report.
#include <cstdint>

#include "app/relatorio.h"

namespace zyl::app {

// Operating system, processor, memory and screen.
DadosSistema ColetaSistema();

// Kernel identifier of the calling thread.
int64_t IdThread();

// Identifier of the main thread (noted by MarcaThreadPrincipal at start-up).
int64_t IdThreadPrincipal();
void MarcaThreadPrincipal();

}  // namespace zyl::app
