// The library's internal interface to its faces (see banco.h): the maintenance of a whole
// ledger: the from-scratch verification of every balance (ledger/verificacao.h) and the copy of a
// ledger between two databases (migration/migracao.h).
#pragma once

#include "ledger/verificacao.h"
#include "migration/migracao.h"
