// Synthetic ledgers for the benchmarks: a realistic chart (about 100 accounts in three levels,
// 30 revenue/expense types, 20 centres, 200 partners) and rows written in bulk with the running
// balances the invariant gives, computed while inserting, in one transaction.
#pragma once

#include <cstdint>
#include <string>

#include "fluxora/datetime.h"
#include "ledger/saldos.h"

namespace fluxora::bench {

inline const char* const kLogin = "bench";
inline const char* const kSenha = "senha-do-bench";

// The shape of a ledger: `antes` rows dated up to `dataCorte`, `depois` rows dated in the
// `diasDepois` days after it.
struct Forma {
  int64_t antes = 0;
  int64_t depois = 100;
  int linhasPorDia = 100;
  int diasDepois = 5;
};

// The day on and before which the history lies: an entry posted on it has exactly `depois`
// rows after it.
DateTime dataCorte(const Forma& f);

// Creates `path` (refused when it exists) with the schema, the chart, a user and the rows of
// `f`; `senha` non-empty makes it an encrypted file.
void criarRazao(const std::string& path, const Forma& f, const std::string& senha = "");

// Creates `path` (refused when it exists) with the schema, the chart and a user, and `n` open
// forecasts of the one account kContaDasPrevisoes (of a type of either sign), of amounts from
// 10,00 to 50.000,00 in and out, spread evenly over `dias` days from 1 January 2015, with their
// running balances.
void criarRazaoDePrevisoes(const std::string& path, int64_t n, int dias);
inline const char* const kContaDasPrevisoes = "1.01.01";

// What a benchmark posts: codes of the chart.
struct Codigos {
  const char* nome;
  std::string conta, tipo, centro;
  int32_t parceiro = 0;
  const char* valor;
};
// A leaf account, type and centre with a partner; an intermediate account and type; a top-level
// account, type and centre that have no rows of their own.
const Codigos& lancamentoFolha();
const Codigos& lancamentoIntermediario();
const Codigos& lancamentoTopo();

// Takes a posted entry back out (the row and its amount in the later balances), so that every
// sample meets the same ledger. A benchmark aid, not an operation of the library.
void desfazerLancamento(engine::Connection& db, int32_t id);

}  // namespace fluxora::bench
