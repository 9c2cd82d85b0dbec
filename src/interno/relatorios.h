// The library's internal interface to its faces (see banco.h): the reads behind the public
// Saldos, Previsao, Razao and Mestres of the facade, in their typed form (src/reports/: the
// balance tree, the forecast by period, the register reader, the master lists and the codes of a
// dimension, the transfers with both halves), the balance dimensions and the consistent read they are made in
// (ledger/saldos.h: ledger::DimensaoDoSaldo, ledger::LeituraConsistente), and the bank-holiday
// calendar (calendario/calendario.h). The faces lay these rows out; they compute none of them.
#pragma once

#include "calendario/calendario.h"
#include "ledger/saldos.h"
#include "reports/cadastros.h"
#include "reports/previsao.h"
#include "reports/razao.h"
#include "reports/saldos.h"
#include "reports/transferencias.h"
