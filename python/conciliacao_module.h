// The bank reconciliation's methods of fluxora.Fluxora (conciliacao_module.cpp).
#pragma once

#include <pybind11/pybind11.h>

namespace fluxora {

// Adds the reconciliation's methods to the class Fluxora of the module `m`, already defined.
void definirConciliacao(pybind11::module_& m);

}  // namespace fluxora
