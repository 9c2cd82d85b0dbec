// Randomized postings over the code hierarchy, followed by two independent recomputations of
// every balance: the quadratic definition and the one-pass verification.
#include <gtest/gtest.h>

#include <random>

#include "ledger/verificacao.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// The parameter seeds the generator. GoogleTest builds a new fixture for each seed, so the exact
// row counts below refer to one run's postings.
class RandomPosting : public LedgerTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomPosting, EveryStoredBalanceMatchesItsDefinition) {
  std::mt19937 rng(GetParam());
  const char* contas[] = {"1", "1.01", "1.0101", "1.0102", "1.02", "1.0201", "1.0202", "2", "2.01"};
  const char* tipos[] = {"1", "1.01", "1.02", "2", "2.01", "2.02", "2.03", "3", "001"};
  const char* centros[] = {"", "", "01", "0101", "0102", "02", "0201"};
  // Taking the array by reference keeps its length for std::size; by value it would decay to a
  // pointer.
  auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };
  int posted = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string tipo = pick(tipos);
    // Respect the sign each type accepts; amounts with up to four decimals, ties included.
    int64_t scaled = static_cast<int64_t>(rng() % 2000000) + 1;
    // For example 123456 becomes 123450, which is 12.3450: exactly half a cent, so rounding to
    // cents is exercised.
    if (rng() % 5 == 0) scaled = (scaled / 100) * 100 + 50;  // a 5 in the third decimal
    // Types starting with any other digit, here "3" and "001", accept both signs.
    const bool incomingOnly = tipo[0] == '1', outgoingOnly = tipo[0] == '2';
    if (outgoingOnly || (!incomingOnly && rng() % 2)) scaled = -scaled;
    // Days stop at 28 so that every month has them. Dates come in no order, so a posting can land
    // before rows already stored.
    const DateTime date =
        D(2008, 1 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 28));
    fx_.FazerLancamentoFX(date, date, Currency::fromScaled(scaled), "aleatório", pick(contas), tipo,
                          pick(centros), static_cast<int32_t>(rng() % 4), "");
    ++posted;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), posted);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = 1"), posted);
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), posted);
  // An empty result passes; ADD_FAILURE doesn't stop the test, so every difference is listed.
  for (const auto& d : recomputeFromScratch(raw()))
    ADD_FAILURE() << "Id " << d.id << " " << d.column << ": " << d.stored << " != " << d.expected;
  const auto r = ledger::verificarSaldos(raw());
  EXPECT_EQ(r.linhas, posted);
  EXPECT_EQ(r.linhasDivergentes, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPosting, ::testing::Values(1u, 2u, 3u, 20261218u));

TEST_F(LedgerTest, BothRecomputationsFindACorruptedBalance) {
  post(D(2008, 3, 1), "10", "1.0101", "3", "0101", 1);
  post(D(2008, 3, 2), "10", "1.01", "3", "01", 1);
  // Row 2 is in centre 01, which also counts row 1's 0101: 10.00 + 10.00 is stored as 2000 cents
  // and becomes 2001 here.
  raw().execute(
      engine::Sql("UPDATE Lancamentos SET SaldoCentroCusto = SaldoCentroCusto + 1 WHERE Id = 2"));
  const auto oracle = recomputeFromScratch(raw());
  // Fatal on a mismatch, because the next line indexes the first element.
  ASSERT_EQ(oracle.size(), 1u);
  EXPECT_EQ(oracle[0].column, "SaldoCentroCusto");
  const auto r = ledger::verificarSaldos(raw());
  EXPECT_EQ(r.linhasDivergentes, 1);
  ASSERT_EQ(r.divergencias.size(), 1u);
  EXPECT_EQ(r.divergencias[0].coluna, "SaldoCentroCusto");
  EXPECT_EQ(r.divergencias[0].esperadoCents, 2000);
}

}  // namespace
}  // namespace fluxora::testing
