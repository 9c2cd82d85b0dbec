// Moving a whole ledger between two databases, on either engine (file to server, server to file,
// file to file), and the content digest that shows two ledgers hold the same rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame/engine.h"

namespace fluxora::migration {

// A digest (BLAKE2b-256, in hexadecimal) of every row of every table of the ledger, in key order:
// equal for equal content whatever the engine, since both read values back in the same forms
// (amounts in hundredths, dates and time stamps as ISO text, flags as 0 and 1). Read in one
// snapshot.
std::string digestDoConteudo(engine::Connection& db);

struct ResultadoMigracao {
  int64_t linhas = 0;  // rows copied, every table together
  int64_t lancamentos = 0;
  std::string digest;  // of both sides, which are equal
};

// Told, now and then, how far the copy of `tabela` has come (`feitas` of `total` rows).
using Progresso = std::function<void(const std::string& tabela, int64_t feitas, int64_t total)>;

// Copies every table and row of the ledger `origem` into `destino`, a ledger made by `init` and
// still empty (its Serial at 0, every other table without rows). The destination is then
// checked inside the copy's transaction: every running balance recomputed from scratch, and the
// content digest equal to the source's. Any failure (a refused destination, an engine error, a
// difference) raises and leaves the destination as it was. The source is read in one snapshot
// and never written.
ResultadoMigracao migrarRazao(engine::Connection& origem, engine::Connection& destino,
                              const Progresso& progresso = {});

}  // namespace fluxora::migration
