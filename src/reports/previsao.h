// The cash-flow forecast: for each period of a range, the balance at its start and end and the
// money that comes in and goes out, what is realised apart from what is still forecast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/engine.h"
#include "ledger/saldos.h"

namespace fluxora::reports {

enum class Periodicidade { dia, semana, mes };  // weeks run from Monday to Sunday

struct OpcoesPrevisao {
  DateTime de, ate;  // the first and last day, both included
  DateTime hoje;     // forecasts dated before it and still open are overdue
  Periodicidade por = Periodicidade::dia;
  ledger::DimensaoDoSaldo dimensao = ledger::DimensaoDoSaldo::global;
  std::string codigo;  // the account, type, centre or partner Id (with its sub-codes)
};

// Money in (positive) and out (negative) of a period.
struct Movimento {
  Currency entradas, saidas;
  void somar(Currency valor);
};

struct PeriodoDoFluxo {
  DateTime inicio, fim;   // calendar periods, the first and the last cut at the range's ends
  Currency saldoInicial;  // the balance at the end of the day before `inicio`
  Currency saldoFinal;    // the balance at the end of `fim`
  Movimento realizado;    // rows settled ("S")
  Movimento previsto;     // rows still forecast ("?")
  Movimento vencido;      // the part of `previsto` dated before today
  int64_t lancamentosVencidos = 0;
  Currency estornos;  // reversed rows with their counter-entries: they cancel out, so normally 0

  Currency entradas() const { return realizado.entradas + previsto.entradas; }
  Currency saidas() const { return realizado.saidas + previsto.saidas; }
};

// The periods of `o`, from one consistent read: the opening balance of the range from the stored
// running balances, then the counting rows of the range in ledger order (rows settled as not
// realised do not count; the transfer type counts only under itself), so that each closing
// balance is the opening plus what moved. Raises error 5 when `o.de` is after `o.ate`.
std::vector<PeriodoDoFluxo> preverFluxo(engine::Connection& db, const OpcoesPrevisao& o);

// Raises error 5 when the day of `ate` is before the day of `de`.
void exigirPeriodo(DateTime de, DateTime ate);

// The periodicity named "dia", "semana" or "mes" ("mês" too); raises error 5 otherwise.
Periodicidade periodicidadeDeNome(const std::string& nome);

// The first day of the period of kind `p` that holds `d`, and the first day of the period after
// the one that begins on `inicio`.
DateTime inicioDoPeriodo(DateTime d, Periodicidade p);
DateTime proximoPeriodo(DateTime inicio, Periodicidade p);

// The day after and the day before `d`.
DateTime diaSeguinte(DateTime d);
DateTime diaAnterior(DateTime d);

}  // namespace fluxora::reports
