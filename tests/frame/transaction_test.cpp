// Transaction levels and the busy indicator.
#include "frame/transaction.h"

#include <gtest/gtest.h>

#include "frame/host_internal.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

class TransactionTest : public LedgerTest {
 protected:
  engine::Connection& db() { return raw(); }
  int64_t entries() { return scalar("SELECT count(*) FROM Contas WHERE Codigo LIKE 'T%'"); }
  void addAccount(const char* code) {
    engine::Sql sql("INSERT INTO Contas (Codigo, DesConta) VALUES (");
    sql.bind(code) << ", 'T')";
    db().execute(sql);
  }
};

TEST_F(TransactionTest, ReleaseWithoutCommitUndoesEverySinceBegin) {
  {
    CDaoTrans t(db());
    t.BegTrans();
    addAccount("T1");
    t.BegTrans();
    addAccount("T2");
    EXPECT_EQ(t.niveis(), 2);
  }
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(db().depth(), 0);
}

TEST_F(TransactionTest, InnerLevelRollsBackAloneAndOuterCommits) {
  CDaoTrans t(db());
  t.BegTrans();
  addAccount("T1");
  t.BegTrans();
  addAccount("T2");
  t.RollBack();
  t.ComTrans();
  EXPECT_EQ(entries(), 1);
  t.RollBack();  // count 0: nothing happens, nothing raised
  EXPECT_EQ(t.niveis(), 0);
}

TEST_F(TransactionTest, FailingCommitKeepsTheLevelForTheReleaseToRollBack) {
  // The server always enforces foreign keys; the file does once asked to.
  if (db().kind() == engine::Connection::Kind::File)
    db().execute(engine::Sql("PRAGMA foreign_keys = ON"));
  db().execute(engine::Sql("CREATE TABLE Pai (Id INTEGER PRIMARY KEY)"));
  db().execute(engine::Sql(
      "CREATE TABLE Filho (IdPai INTEGER REFERENCES Pai (Id) DEFERRABLE INITIALLY DEFERRED)"));
  {
    CDaoTrans t(db());
    t.BegTrans();
    addAccount("T1");
    db().execute(engine::Sql("INSERT INTO Filho VALUES (99)"));
    try {
      t.ComTrans();
      FAIL() << "commit of a deferred violation succeeded";
    } catch (const FluxoraError& e) {
      EXPECT_EQ(e.origem(), "em CDaoTrans_ComTrans");
      EXPECT_EQ(e.numero(), engine::kCodeConstraint);
    }
    EXPECT_EQ(t.niveis(), 1);
  }
  EXPECT_EQ(entries(), 0);
}

TEST_F(TransactionTest, HourglassShowsAndClearsThePointerAndDropsQueuedInput) {
  std::vector<int> pointers;
  int discarded = 0;
  HostCallbacks cb;
  cb.setPointer = [&](int p) { pointers.push_back(p); };
  cb.discardPendingInput = [&] { ++discarded; };
  SetHostCallbacks(cb);
  { CHourGlass h; }
  EXPECT_EQ(pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
  EXPECT_EQ(discarded, 1);
  {
    CHourGlass h;
    h.Show(false);
  }
  EXPECT_EQ(discarded, 1);  // after Show(false) the release leaves the queue alone
  SetHostCallbacks({});
}

TEST_F(TransactionTest, MessageBoxShowsTheDefaultPointerAndRestoresThePreviousOne) {
  std::vector<int> pointers;
  std::string shown;
  HostCallbacks cb;
  cb.setPointer = [&](int p) { pointers.push_back(p); };
  cb.messageBox = [&](const std::string& prompt, int, const std::string&) {
    shown = prompt;
    return 1;
  };
  SetHostCallbacks(cb);
  {
    CHourGlass h;
    EXPECT_EQ(MsgBox("linha 1\nlinha 2"), 1);
  }
  EXPECT_EQ(shown, "linha 1\nlinha 2");
  EXPECT_EQ(pointers, (std::vector<int>{kPointerHourglass, kPointerDefault, kPointerHourglass,
                                        kPointerDefault}));
  SetHostCallbacks({});
}

}  // namespace
}  // namespace fluxora::testing
