// The bank reconciliation's methods of fluxora.Fluxora (conciliacao_module.cpp).
#pragma once

#include "conversoes.h"

namespace fluxora::python {

// Adds the reconciliation's methods to the class Fluxora of the module `m`, already defined.
void definirConciliacao(py::module_& m);

}  // namespace fluxora::python
