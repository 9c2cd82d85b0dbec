// Helpers for the tests of transfers, deletion and reversal: expected failures, the state of the
// written tables, transfer requests and direct set-ups.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "fluxora/fluxora.h"
#include "frame/engine.h"

namespace fluxora::testing {

// The failure `body` raises; fails the test when it raises none.
FluxoraError falha(const std::function<void()>& body);
// The failure of `body` run on a thread whose connection was never opened.
FluxoraError falhaSemConexao(const std::function<void(Fluxora&)>& body);
// Checks number, description and source of a failure.
void esperarFalha(const FluxoraError& e, int32_t numero, const std::string& descricao,
                  const std::string& origem);

// Everything the operations write (Lancamentos, HistoricosDeLancamentos, Serial,
// Transferencias), as one text: equal texts mean nothing was written in between.
std::string estado(engine::Connection& db);

// The five stored balances of a row, in hundredths.
struct Saldos {
  int64_t conta = 0, recDesp = 0, centro = 0, parceiro = 0, global = 0;
  bool operator==(const Saldos& o) const {
    return conta == o.conta && recDesp == o.recDesp && centro == o.centro &&
           parceiro == o.parceiro && global == o.global;
  }
  // Every balance moved by `cents` in the dimensions marked.
  Saldos mais(int64_t cents, bool c, bool r, bool cc, bool p, bool g) const {
    return {conta + (c ? cents : 0), recDesp + (r ? cents : 0), centro + (cc ? cents : 0),
            parceiro + (p ? cents : 0), global + (g ? cents : 0)};
  }
};
std::ostream& operator<<(std::ostream& os, const Saldos& s);
Saldos saldosDe(engine::Connection& db, int32_t id);
// Rows whose stored balances differ from the from-scratch recomputation.
int64_t divergencias(engine::Connection& db);

// The row of Lancamentos with `id`, loaded as the operations load it.
CLancamento linha(engine::Connection& db, int32_t id);
bool existe(engine::Connection& db, int32_t id);
// The text of a one-value query ("NULL" for null).
std::string texto(engine::Connection& db, const std::string& sql);
// The values of the first row of a query as texts, as texto() gives them (flags as 0 and 1 on
// either engine), joined by `sep`.
std::string campos(engine::Connection& db, const std::string& sql, const std::string& sep = "");

CTransferencia transferencia(const std::string& origem, const std::string& destino,
                             const char* valor, DateTime data, const std::string& historico = "",
                             const std::string& documentoSaida = "",
                             const std::string& documentoEntrada = "");

// Stands in for settling a row as not realised: the row stops counting in the balances from its
// own key on, and its counter is raised.
void naoRealizadoDireto(engine::Connection& db, int32_t id);

}  // namespace fluxora::testing
