/*
 * Posts one entry to an empty ledger and checks the returned object, its row in Lancamentos, the
 * counter in Serial and the history row, with 100.50 read back as 10050 cents.
 */
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

class PostingSmoke : public LedgerTest {};

TEST_F(PostingSmoke, FirstEntryGetsSerialOneAndItsOwnBalances) {
  CLancamento e = post(D(2009, 12, 31), "100.50", "1.0101", "1.01");
  EXPECT_EQ(e.Id(), 1);
  EXPECT_EQ(e.DataId(), "20091231000000001");
  EXPECT_EQ(e.SaldoConta(), M("100.50"));
  EXPECT_EQ(scalar("SELECT SaldoConta FROM Lancamentos WHERE Id = 1"), 10050);
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE Id = 1 AND IdAcao = 1"), 1);
}

}  // namespace
}  // namespace fluxora::testing
