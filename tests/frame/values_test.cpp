// Money, dates and the statement value conversions.
#include <gtest/gtest.h>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/convert.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

TEST(Currency, RoundsToCentsHalfAwayFromZero) {
  struct Case {
    const char* amount;
    int64_t cents;
  } cases[] = {{"10.005", 1001},
               {"-10.005", -1001},
               {"10.0049", 1000},
               {"0.004", 0},
               {"-0.005", -1},
               {"0.0051", 1},
               {"100.50", 10050},
               {"-0.0049", 0},
               {"922337203685477.5807", 92233720368547758},
               {"-922337203685477.5808", -92233720368547758}};
  for (const auto& c : cases) EXPECT_EQ(M(c.amount).cents(), c.cents) << c.amount;
}

TEST(Currency, ParsesPlainDecimalsExactlyAndRefusesTheRest) {
  EXPECT_EQ(M("1234.5").scaled(), 12345000);
  EXPECT_EQ(M("-0.0001").scaled(), -1);
  EXPECT_EQ(M("+7").scaled(), 70000);
  EXPECT_EQ(M("1.50000").scaled(), 15000);  // trailing zeros lose nothing
  for (const char* bad : {"", "-", ".", "1,5", "1.00001", "1e3", " 1", "abc",
                          "922337203685477.5808", "-922337203685477.5809", "99999999999999999999"})
    EXPECT_FALSE(Currency::parse(bad)) << bad;
}

TEST(Currency, PrintsAtLeastTwoDecimals) {
  EXPECT_EQ(M("100.5").toString(), "100.50");
  EXPECT_EQ(M("-10.005").toString(), "-10.005");
  EXPECT_EQ(M("0").toString(), "0.00");
  EXPECT_EQ(Currency::fromScaled(INT64_MIN).toString(), "-922337203685477.5808");
}

TEST(Currency, OverflowRaisesInsteadOfWrapping) {
  const Currency max = Currency::fromScaled(INT64_MAX);
  try {
    (void)(max + M("0.0001"));
    FAIL() << "overflow not detected";
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.numero(), FX_ERRO_LANCAMENTO);
  }
  EXPECT_THROW((void)(-Currency::fromScaled(INT64_MIN)), FluxoraError);
  EXPECT_THROW(addCents(INT64_MAX, 1), FluxoraError);
}

TEST(DateTime, ReadsTheAcceptedFormsAndRefusesImpossibleDays) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: refused
  } cases[] = {
      {"2008-03-05", "2008-03-05"},
      {"2008-03-05 14:30:15", "2008-03-05 14:30:15"},
      {"05/03/2008", "2008-03-05"},
      {" 5/3/2008 ", "2008-03-05"},
      {"05/03/08", "2008-03-05"},
      {"05/03/45", "1945-03-05"},
      {"31/12/2028 23:59", "2028-12-31 23:59:00"},
      {"29/02/2008", "2008-02-29"},
      {"31/02/2008", nullptr},
      {"29/02/2009", nullptr},
      {"2008-13-01", nullptr},
      {"32/01/2008", nullptr},
      {"01/01/0099", nullptr},  // before the calendar's range
      {"abc", nullptr},
      {"", nullptr},
      {"2008-03-05 24:00:00", nullptr},
  };
  for (const auto& c : cases) {
    const auto d = DateTime::parse(c.text);
    if (!c.iso) {
      EXPECT_FALSE(d) << c.text;
    } else {
      ASSERT_TRUE(d) << c.text;
      EXPECT_EQ(d->toString(), c.iso) << c.text;
    }
  }
}

TEST(DateTime, ZeroIsTheThirtiethOfDecember1899) {
  EXPECT_EQ(DateTime().isoDate(), "1899-12-30");
  EXPECT_EQ(D(1899, 12, 31).dayNumber(), 1);
  EXPECT_EQ(D(1899, 12, 29).dayNumber(), -1);
  EXPECT_EQ(D(2008, 3, 5).yyyymmdd(), "20080305");
  EXPECT_EQ(D(2008, 3, 5, 10, 0, 0).shortBr(), "05/03/2008 10:00:00");
  EXPECT_EQ(DateTime::fromSeconds(3600).shortBr(), "01:00:00");
}

TEST(Conversions, NtoDB) {
  EXPECT_TRUE(engine::isNull(NtoDB("   ")));
  EXPECT_TRUE(engine::isNull(NtoDB("0")));
  EXPECT_TRUE(engine::isNull(NtoDB("0,00")));
  EXPECT_EQ(std::get<double>(NtoDB("1.234,5")), 1234.5);
  EXPECT_EQ(std::get<int64_t>(NtoDB(" 42 ")), 42);
  try {
    NtoDB("12a");
    FAIL();
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.numero(), FX_ERRO_LANCAMENTO);
    EXPECT_EQ(e.descricao(), "Valor não numérico.");
    EXPECT_EQ(e.origem(), "NtoDB");
  }
}

TEST(Conversions, StoDB) {
  EXPECT_TRUE(engine::isNull(StoDB("", "null")));
  EXPECT_TRUE(engine::isNull(StoDB("", "NuLl")));
  EXPECT_EQ(std::get<std::string>(StoDB("", "padrão")), "padrão");
  EXPECT_EQ(std::get<std::string>(StoDB(" x ", "NULL")), " x ");  // not trimmed
}

TEST(Conversions, DataSQL) {
  for (int kind : {1, 2, 3, 4}) EXPECT_TRUE(engine::isNull(DataSQL(DateTime(), kind))) << kind;
  const DateTime d = D(2008, 3, 5, 14, 30, 15);
  EXPECT_EQ(std::get<std::string>(DataSQL(d, 1)), "2008-03-05 14:30:15");
  EXPECT_EQ(std::get<std::string>(DataSQL(d, 2)), "2008-03-05");
  EXPECT_EQ(std::get<std::string>(DataSQL(d, 3)), "1899-12-30 14:30:15");
  try {
    DataSQL(d, 4);
    FAIL();
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.descricao(), "Formato de data inválido.");
    EXPECT_EQ(e.origem(), "DataSQL");
  }
}

TEST(Conversions, VarToBoolAndNullToValue) {
  EXPECT_FALSE(VarToBool(Variant("Sim")));
  EXPECT_TRUE(VarToBool(Variant("-1")));
  EXPECT_TRUE(VarToBool(Variant::null(), true));
  EXPECT_TRUE(VarToBool(Variant("true")));
  EXPECT_FALSE(VarToBool(Variant("FALSE"), true));
  EXPECT_TRUE(VarToBool(Variant("  "), true));
  EXPECT_FALSE(VarToBool(Variant(0)));
  EXPECT_TRUE(VarToBool(Variant(7)));

  EXPECT_EQ(NullToValue(Variant::null()), Variant(0));
  EXPECT_EQ(NullToValue(Variant("  "), Variant(5)), Variant(5));
  EXPECT_EQ(NullToValue(Variant(D(2008, 3, 5))), Variant(D(2008, 3, 5)));
  try {
    NullToValue(Variant("abc"));
    FAIL();
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.descricao(), "Valor não numérico.");
    EXPECT_EQ(e.origem(), "");
  }
  EXPECT_EQ(NullToStr(Variant::null(), "x"), "x");
}

TEST(Errors, StampKeepsADeeperLowerCaseSourceOnly) {
  FluxoraError a(1, "d", "em CLancamento.Historico");
  a.carimbar("em Fluxora.FazerLancamentoFX 10015");
  EXPECT_EQ(a.origem(), "em CLancamento.Historico");
  FluxoraError b(1, "d", "Em CLancamento.CarregarDeRegistro");
  b.carimbar("em Fluxora.BaixarLancamentoFX");
  EXPECT_EQ(b.origem(), "em Fluxora.BaixarLancamentoFX");
  FluxoraError c(1, "d", "NtoDB");
  c.carimbar("em X");
  EXPECT_EQ(c.origem(), "em X");
}

}  // namespace
}  // namespace fluxora::testing
