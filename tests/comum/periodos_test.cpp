// Periods as people say them, read by the one reader every command with --de and --ate uses:
// each form and word to its first and last day, across the ends of months, quarters and years.
#include <gtest/gtest.h>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using comum::lerPeriodo;
using comum::Periodo;

// Both ends are inclusive, so a single day prints the same date twice.
std::string dias(const Periodo& p) {
  return p.de.isoDate() + " a " + p.ate.isoDate();
}

// Each case passes its own "today", so no result depends on the day the test runs.
TEST(Periodos, PalavrasEFormasSaoSeusDias) {
  struct Caso {
    const char* texto;
    DateTime hoje;
    const char* esperado;
  };
  // Weeks run Monday to Sunday: domingo still belongs to the week that began on the 15th. janeiro
  // and novembro make the previous and next quarter fall in another year.
  const DateTime qua = D(2027, 3, 17), domingo = D(2027, 3, 21), janeiro = D(2027, 1, 2),
                 novembro = D(2027, 11, 30);
  // Counted days include today: 7 days back from the 17th start on the 11th, and 30 days ahead end
  // on 15 April, 29 days later. After a year, two digits are a month and one digit is a quarter,
  // so "2027-03" is March but "2027-1" is January to March. Week numbers follow ISO 8601, so
  // 2026-W53 ends in 2027.
  const Caso casos[] = {
      {"hoje", qua, "2027-03-17 a 2027-03-17"},
      {"ontem", D(2027, 3, 1), "2027-02-28 a 2027-02-28"},
      {"amanhã", D(2027, 12, 31), "2028-01-01 a 2028-01-01"},
      {"esta semana", qua, "2027-03-15 a 2027-03-21"},
      {"esta semana", domingo, "2027-03-15 a 2027-03-21"},
      {"semana passada", D(2027, 3, 2), "2027-02-22 a 2027-02-28"},
      {"próxima semana", domingo, "2027-03-22 a 2027-03-28"},
      {"este mes", qua, "2027-03-01 a 2027-03-31"},
      {"  Mês   passado ", janeiro, "2026-12-01 a 2026-12-31"},
      {"proximo mes", D(2028, 1, 31), "2028-02-01 a 2028-02-29"},
      {"este trimestre", qua, "2027-01-01 a 2027-03-31"},
      {"trimestre passado", janeiro, "2026-10-01 a 2026-12-31"},
      {"proximo trimestre", novembro, "2028-01-01 a 2028-03-31"},
      {"este ano", qua, "2027-01-01 a 2027-12-31"},
      {"ano passado", qua, "2026-01-01 a 2026-12-31"},
      {"PRÓXIMO ANO", qua, "2028-01-01 a 2028-12-31"},
      {"ultimos 7 dias", qua, "2027-03-11 a 2027-03-17"},
      {"últimos 1 dias", qua, "2027-03-17 a 2027-03-17"},
      {"proximos 30 dias", qua, "2027-03-17 a 2027-04-15"},
      {"2027-03", qua, "2027-03-01 a 2027-03-31"},
      {"2/2028", qua, "2028-02-01 a 2028-02-29"},
      {"2027-1", qua, "2027-01-01 a 2027-03-31"},
      {"2027-4", qua, "2027-10-01 a 2027-12-31"},
      {"2027", qua, "2027-01-01 a 2027-12-31"},
      {"2026-W53", qua, "2026-12-28 a 2027-01-03"},
      {"2027-w01", qua, "2027-01-04 a 2027-01-10"},
      {"05/03/2027", qua, "2027-03-05 a 2027-03-05"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(dias(lerPeriodo(c.texto, c.hoje, "-p")), c.esperado) << c.texto;
  // Any day names its whole week; this Sunday gives the Monday six days before.
  EXPECT_EQ(dias(comum::lerSemana("2027-03-21", "--semana")), "2027-03-15 a 2027-03-21");
  EXPECT_EQ(dias(comum::lerTrimestre("2027-2", "--trimestre")), "2027-04-01 a 2027-06-30");
  // Out-of-range numbers are refused, not carried over: there is no quarter 5, and 2027 has only
  // 52 ISO weeks.
  for (const char* recusado : {"semana que vem", "2027-13", "2027-5", "2027-W53", "27", "mes",
                               "ultimos dias", "proximos 0 dias", "31/02/2027", ""})
    EXPECT_THROW(lerPeriodo(recusado, qua, "-p"), comum::UsoIncorreto) << recusado;
}

}  // namespace
}  // namespace fluxora::testing
