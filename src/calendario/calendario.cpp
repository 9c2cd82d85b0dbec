/*
 * Tests a date against the weekend, the national holidays and the two sets of local ones. Dates
 * are reduced to day numbers or to a day and month, so the time of day plays no part. The searches
 * step one day at a time through ehDiaUtil, which relies on ehFeriado.
 */
#include "calendario/calendario.h"

namespace fluxora::calendario {

namespace {

constexpr int64_t kSegundosPorDia = 86400;

DateTime diaDeNumero(int64_t n) {
  return DateTime::fromSeconds(n * kSegundosPorDia);
}

// The holidays counted from Easter, in days from it.
constexpr int kMoveis[] = {
    -48,  // Carnival Monday
    -47,  // Carnival Tuesday
    -2,   // Good Friday
    60,   // Corpus Christi
};

bool feriadoNacional(DateTime d) {
  const CivilDate c = d.civil();
  static const int kFixos[][2] = {{1, 1},   {21, 4}, {1, 5},   {7, 9},
                                  {12, 10}, {2, 11}, {15, 11}, {25, 12}};
  for (const auto& f : kFixos)
    if (c.day == f[0] && c.month == f[1]) return true;
  if (c.day == 20 && c.month == 11 && c.year >= 2024) return true;  // Consciência Negra
  const int64_t deste = d.dayNumber() - pascoa(c.year).dayNumber();
  for (int m : kMoveis)
    if (deste == m) return true;
  return false;
}

}  // namespace

DateTime pascoa(int ano) {
  const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
  // For 2024, h is 4, l is 5 and m is 0; the sum 123 then gives month 3 and day 31.
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int mes = (h + l - 7 * m + 114) / 31, dia = (h + l - 7 * m + 114) % 31 + 1;
  return *DateTime::fromCivil(ano, mes, dia);
}

void CalendarioBancario::acrescentarFeriado(DateTime dia) {
  dias_.insert(dia.dayNumber());
}

void CalendarioBancario::acrescentarFeriadoAnual(int dia, int mes) {
  anuais_.insert(mes * 100 + dia);
}

bool CalendarioBancario::ehFeriado(DateTime d) const {
  const CivilDate c = d.civil();
  return feriadoNacional(d) || dias_.count(d.dayNumber()) > 0 ||
         anuais_.count(c.month * 100 + c.day) > 0;
}

bool CalendarioBancario::ehDiaUtil(DateTime d) const {
  // Counts from Monday as 0: day 2 gives 0, day 0 gives 5. Adding 7 keeps days before day 0 in
  // range, since % takes the sign of its left side: day -6 gives -1, then 6, a Sunday.
  const int64_t desdeSegunda = ((d.dayNumber() + 5) % 7 + 7) % 7;  // day 0 was a Saturday
  return desdeSegunda < 5 && !ehFeriado(d);
}

DateTime CalendarioBancario::proximoDiaUtil(DateTime d) const {
  int64_t n = d.dayNumber();
  while (!ehDiaUtil(diaDeNumero(n))) ++n;
  return diaDeNumero(n);
}

DateTime CalendarioBancario::diaUtilAnterior(DateTime d) const {
  int64_t n = d.dayNumber();
  while (!ehDiaUtil(diaDeNumero(n))) --n;
  return diaDeNumero(n);
}

}  // namespace fluxora::calendario
