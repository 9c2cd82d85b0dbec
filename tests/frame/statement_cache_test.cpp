// The engine keeps prepared statements for reuse: a kept statement must behave like a fresh one
// (no values left bound, no read left open) and may be in use more than once at a time.
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using engine::Sql;

class StatementCache : public LedgerTest {
 protected:
  static Sql contaPorCodigo(const char* codigo) {
    Sql sql("SELECT DesConta FROM Contas WHERE Codigo = ");
    sql.bind(codigo);
    return sql;
  }
};

TEST_F(StatementCache, TheSameStatementOpenTwiceReadsEachItsOwnValues) {
  engine::Connection& db = raw();
  auto a = db.open(contaPorCodigo("1.01"));
  auto b = db.open(contaPorCodigo("1.02"));
  ASSERT_TRUE(a->next());
  ASSERT_TRUE(b->next());
  EXPECT_EQ(a->text(0), "CAIXA");
  EXPECT_EQ(b->text(0), "BANCOS");
  a.reset();
  b.reset();
  // Taken again from the kept ones, with other values.
  auto c = db.open(contaPorCodigo("2"));
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text(0), "APLICAÇÕES");
  EXPECT_FALSE(c->next());
}

// A result left half read keeps no read open once released: another workstation's commit is
// seen at once, and this connection can begin writing.
TEST_F(StatementCache, AReleasedHalfReadStatementHoldsNoOldState) {
  engine::Connection& db = raw();
  auto contas = [&] {
    auto cur = db.open(Sql("SELECT count(*) FROM Contas"));
    cur->next();
    return cur->integer(0);
  };
  const int64_t antes = contas();
  {
    auto cur = db.open(Sql("SELECT Codigo FROM Contas ORDER BY Codigo"));
    ASSERT_TRUE(cur->next());
  }
  openLedger(db_)->execute(Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('9', 'NOVA')"));
  EXPECT_EQ(contas(), antes + 1);
  db.beginLevel();
  db.execute(Sql("UPDATE Contas SET DesConta = 'NOVÍSSIMA' WHERE Codigo = '9'"));
  db.commitLevel();
}

TEST_F(StatementCache, AStatementMayOutliveItsConnection) {
  auto db = openLedger(db_);
  auto cur = db->open(contaPorCodigo("1"));
  db.reset();
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->text(0), "DISPONIBILIDADES");
}

}  // namespace
}  // namespace fluxora::testing
