// What the dashboard and the balances page show: the balance tree of a dimension at the end of a
// day and the day-by-day cash-flow forecast of a range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "interno/banco.h"
#include "web/razao.h"

namespace fluxora::web {

// A master row of a dimension as the pages list it.
struct Cadastro {
  std::string codigo, nome;  // a partner's Id in digits; its name with its branch
  std::string situacao;      // "" usable, "inativo", "excluído"
  std::string sentido;       // types only: "entradas", "saídas" or "" for both
};
// Every master row of `dim` in code order (none for the global dimension).
std::vector<Cadastro> lerCadastros(engine::Connection& db, DimensaoDoSaldo dim);

struct SaldoNaArvore {
  std::string codigo, nome, situacao;  // situacao: "" usable, "inativo", "excluído"
  int nivel = 1;                       // 1 for a code under no other
  Currency saldo;                      // the code with every sub-code
};

struct ArvoreDoPainel {
  std::vector<SaldoNaArvore> codigos;  // parents before their sub-codes
  Currency global;
};

// The tree of `dim` at the end of `data` (rows settled as not realised do not count).
ArvoreDoPainel arvoreDeSaldos(engine::Connection& db, DimensaoDoSaldo dim, DateTime data);

struct DiaDoFluxo {
  DateTime dia;
  Currency saldoFinal;  // the global balance at the end of the day
  Currency entradasRealizadas, saidasRealizadas, entradasPrevistas, saidasPrevistas;
  // The part of the forecast inflows and outflows still open and dated before `hoje`.
  Currency entradasVencidas, saidasVencidas;
  int64_t vencidos = 0;     // how many such entries
  Currency transferencias;  // moved between two of the company's accounts: neither in nor out
};

// One element per day from `de` to `ate`, both included.
std::vector<DiaDoFluxo> fluxoDiario(engine::Connection& db, DateTime de, DateTime ate,
                                    DateTime hoje);

}  // namespace fluxora::web
