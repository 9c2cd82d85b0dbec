// A series of forecast entries (the rent every 5th, salaries on the last working day), posted as
// one unit of work: every entry through the posting operation, all of them or none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/fluxora.h"
#include "interno/banco.h"
#include "interno/relatorios.h"
#include "relatorios/lote.h"

namespace fluxora::relatorios {

enum class Frequencia { mensal, quinzenal, semanal };

struct OpcoesRecorrente {
  DateTime de, ate;  // the series' dates lie between them, both included
  Frequencia frequencia = Frequencia::mensal;
  // Monthly: the day of the month (0: the day of `de`); a day the month lacks falls on its last.
  int dia = 0;
  int diaUtil = 0;                            // monthly: the N-th working day of the month instead
  bool ultimoDiaUtil = false;                 // monthly: the month's last working day instead
  calendario::CalendarioBancario calendario;  // which days are working days
  Currency valor;
  std::string historico, conta, tipo, centro, documento;
  int32_t parceiro = 0;
  bool simular = false;  // post and check every entry, keep none
};

// The series' dates. Weekly and fortnightly series step 7 and 14 days from `de`. Working days are
// those of `o.calendario`; an N-th working day beyond the month's working days is its last
// working day. Raises UsoIncorreto for a range that ends before it begins, a day outside 1 to 31
// or a working day outside 1 to 23, or more than kMaximoDaSerie dates.
std::vector<DateTime> datasDaSerie(const OpcoesRecorrente& o);
constexpr size_t kMaximoDaSerie = 10000;

struct ResultadoSerie {
  std::vector<DateTime> datas;
  std::vector<int32_t> ids;           // the posted entries, in the order of `datas`
  std::vector<ItemRecusado> recusas;  // by place in the series (1 for the first date)
  int64_t totalDeRecusas = 0;
  bool gravado = false;
};

// Posts the series through `fx`, logged in on the calling thread's connection `db`.
ResultadoSerie lancarSerie(Fluxora& fx, engine::Connection& db, const OpcoesRecorrente& o);

}  // namespace fluxora::relatorios
