// The bank calendar: weekends, the national holidays, those counted from Easter and the local
// ones added.
#include "calendario/calendario.h"

#include <gtest/gtest.h>

#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using calendario::CalendarioBancario;

TEST(Calendario, PascoaDeAnosConhecidos) {
  const std::pair<int, DateTime> casos[] = {
      {1900, D(1900, 4, 15)}, {2024, D(2024, 3, 31)}, {2025, D(2025, 4, 20)},
      {2026, D(2026, 4, 5)},  {2027, D(2027, 3, 28)}, {2038, D(2038, 4, 25)},  // the latest
      {2285, D(2285, 3, 22)},                                                  // the earliest
  };
  for (const auto& [ano, dia] : casos) EXPECT_EQ(calendario::pascoa(ano), dia) << ano;
}

TEST(Calendario, DiasUteisEFeriadosBancarios) {
  const CalendarioBancario c;
  const std::pair<DateTime, bool> casos[] = {
      {D(2027, 2, 8), false},    // Carnival Monday
      {D(2027, 2, 9), false},    // Carnival Tuesday
      {D(2027, 2, 10), true},    // Ash Wednesday
      {D(2027, 3, 26), false},   // Good Friday
      {D(2027, 3, 29), true},    // Easter Monday
      {D(2027, 5, 27), false},   // Corpus Christi
      {D(2026, 2, 16), false},   // Carnival Monday
      {D(2026, 6, 4), false},    // Corpus Christi
      {D(2027, 4, 21), false},   // Tiradentes
      {D(2024, 11, 20), false},  // Consciência Negra, a national holiday since 2024
      {D(2023, 11, 20), true},  {D(2027, 12, 24), true}, {D(2027, 3, 27), false},  // Saturday
      {D(2027, 3, 28), false},                                                     // Sunday
  };
  for (const auto& [dia, util] : casos) EXPECT_EQ(c.ehDiaUtil(dia), util) << dia.isoDate();
  EXPECT_EQ(c.proximoDiaUtil(D(2027, 2, 6)), D(2027, 2, 10));
  EXPECT_EQ(c.proximoDiaUtil(D(2027, 2, 10)), D(2027, 2, 10));
  EXPECT_EQ(c.diaUtilAnterior(D(2027, 3, 28)), D(2027, 3, 25));
}

TEST(Calendario, FeriadosLocais) {
  CalendarioBancario c;
  c.acrescentarFeriadoAnual(25, 1);  // São Paulo's anniversary
  c.acrescentarFeriado(D(2027, 7, 9));
  EXPECT_FALSE(c.ehDiaUtil(D(2027, 1, 25)));
  EXPECT_FALSE(c.ehDiaUtil(D(2028, 1, 25)));
  EXPECT_FALSE(c.ehDiaUtil(D(2027, 7, 9)));
  EXPECT_TRUE(c.ehDiaUtil(D(2028, 7, 10)));
  EXPECT_TRUE(CalendarioBancario().ehDiaUtil(D(2027, 1, 25)));
}

}  // namespace
}  // namespace fluxora::testing
