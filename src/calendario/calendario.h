// The bank calendar: which days are working days. Saturdays, Sundays and the bank holidays are
// not; the bank holidays are the national ones (1 January, 21 April, 1 May, 7 September,
// 12 October, 2 November, 15 November, 20 November from 2024, 25 December), those counted from
// Easter (Carnival Monday and Tuesday, Good Friday, Corpus Christi) and the local holidays a
// calendar is given (a city's, a state's).
#pragma once

#include <cstdint>
#include <set>

#include "fluxora/datetime.h"

namespace fluxora::calendario {

// Easter Sunday of `ano` (the Gregorian computus).
DateTime pascoa(int ano);

class CalendarioBancario {
 public:
  // Adds a local holiday on one day.
  void acrescentarFeriado(DateTime dia);
  // Adds a local holiday on a day and month of every year (1 to 31, 1 to 12).
  void acrescentarFeriadoAnual(int dia, int mes);

  bool ehFeriado(DateTime d) const;
  bool ehDiaUtil(DateTime d) const;
  // The first working day on or after `d`, and the last one on or before it.
  DateTime proximoDiaUtil(DateTime d) const;
  DateTime diaUtilAnterior(DateTime d) const;

 private:
  std::set<int64_t> dias_;  // day numbers
  std::set<int> anuais_;    // month * 100 + day
};

}  // namespace fluxora::calendario
