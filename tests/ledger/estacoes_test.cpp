// Several workstations on one file: write transactions begin as writers, so a workstation that
// read inside its transaction never fails at once with "busy" when another one wrote meanwhile;
// writers take turns instead.
#include <chrono>
#include <future>
#include <thread>

#include "frame/transaction.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

class Estacoes : public LedgerTest {
 protected:
  // Posts on another workstation, on a thread of its own, without waiting for it.
  std::future<CLancamento> postLater(DateTime date, const char* amount) {
    return std::async(std::launch::async, [this, date, amount] {
      Fluxora other;
      other.InicializarFX(db_, kLogin, kSenha);
      return other.FazerLancamentoFX(date, date, M(amount), "outra estação", "1.0102", "3");
    });
  }
};

// This workstation's transaction reads, another workstation posts meanwhile, then this one
// writes. Begun as a writer, this transaction holds the file: the other posting waits its turn
// instead of committing in between, and this write does not meet a snapshot gone stale.
TEST_F(Estacoes, AReadInsideTheTransactionNeverTurnsIntoBusy) {
  post(D(2024, 1, 10), "10.00");
  engine::Connection& db = raw();
  std::future<CLancamento> other;
  {
    CDaoTrans trans(db);
    trans.BegTrans();
    EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 1);
    other = postLater(D(2024, 1, 11), "20.00");
    // Give the other workstation every chance to commit before this one writes.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(db.execute(engine::Sql("UPDATE ParceirosComerciais SET Nome = 'NOVO' WHERE Id = 1")),
              1);
    trans.ComTrans();
  }
  const CLancamento e = other.get();  // it waited for the turn, then posted
  EXPECT_EQ(e.SaldoGlobal(), M("30.00"));
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
  EXPECT_EQ(scalar("SELECT count(*) FROM ParceirosComerciais WHERE Nome = 'NOVO'"), 1);
}

// A posting that meets another workstation's open write transaction waits for it and posts.
TEST_F(Estacoes, APostingWaitsForAnotherWorkstationsTransaction) {
  engine::Connection& db = raw();
  db.beginLevel();
  db.execute(engine::Sql("UPDATE ParceirosComerciais SET Nome = 'OUTRO' WHERE Id = 2"));
  std::future<CLancamento> posting = postLater(D(2024, 2, 1), "5.00");
  EXPECT_EQ(posting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  db.commitLevel();
  EXPECT_EQ(posting.get().SaldoGlobal(), M("5.00"));
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 1);
}

// A writer's lock that does not clear within the busy timeout: the operation is refused with the
// lock message and its own number, where its transaction begins, and leaves nothing. The next
// one, once the lock is free, goes through.
TEST_F(Estacoes, AnOperationThatCannotHaveTheWritersLockInTimeIsRefusedWithTheLockMessage) {
  post(D(2027, 3, 1), "25.00");
  const std::string antes = estado(raw());
  engine::Connection& db = raw();
  db.beginLevel();
  db.execute(engine::Sql("UPDATE ParceirosComerciais SET Nome = 'OUTRO' WHERE Id = 2"));
  const FluxoraError e = refusalOf([&] { post(D(2027, 3, 2), "1.00"); });
  db.rollbackLevel();
  EXPECT_EQ(e.numero(), FX_ERRO_LANCAMENTO);
  EXPECT_EQ(e.descricao(),
            "Erro de bloqueio. Informações de controle do sistema estavam em uso por outro "
            "usuário. Tente novamente.");
  EXPECT_EQ(e.origem(), "em CDaoTrans_BegTrans");
  EXPECT_EQ(estado(raw()), antes);
  post(D(2027, 3, 2), "1.00");
}

}  // namespace
}  // namespace fluxora::testing
