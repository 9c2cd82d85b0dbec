// Workstations that die (SIGKILL) at the worst moments: with their transaction open after some
// of its writes, and after the commit but before the host hears of it. Reopened, the file is
// whole and holds exactly the committed work. (The reliability harness kills at random moments;
// these are the same crashes at chosen ones.)
#include <signal.h>

#include <memory>

#include "cli/table_digest.h"
#include "fluxora/host.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "ledger/verificacao.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

const std::set<std::string> kLedgerTables = {"Lancamentos", "HistoricosDeLancamentos", "Serial",
                                             "Transferencias"};

class CrashPoints : public LedgerTest {
 protected:
  std::unique_ptr<engine::Connection> connect() { return openLedger(db_); }
  uint64_t ledgerDigest() { return tableDigest(*connect(), kLedgerTables); }

  // Runs `body` as another workstation, in a process of its own that dies inside it. No
  // connection of this process stays open across the fork.
  void dieDuring(const std::function<void()>& body) {
    CloseDatabase();
    EXPECT_EXIT(
        {
          body();
          std::exit(0);  // not reached when the crash point was met
        },
        ::testing::KilledBySignal(SIGKILL), "");
  }

  // The database as the next workstation finds it: sound (the file passes the engine's own
  // check), and its balances right.
  void expectSoundFile() {
    auto db = connect();
    if (db->kind() == engine::Connection::Kind::File) {
      auto cur = db->open(engine::Sql("PRAGMA integrity_check"));
      ASSERT_TRUE(cur->next());
      EXPECT_EQ(cur->text(0), "ok");
    }
    EXPECT_EQ(ledger::verificarSaldos(*db).linhasDivergentes, 0);
    fx_.InicializarFX(db_, kLogin, kSenha);  // the next operation runs
    post(D(2027, 3, 31), "1.00");
  }

  CLancamento transfer() {
    CTransferencia t;
    t.CodContaOrigem("1.0101");
    t.CodContaDestino("1.0201");
    t.Valor(M("300.00"));
    t.DataDaTransferencia(D(2027, 3, 10));
    t.HistoricoSaida("saída");
    t.HistoricoEntrada("entrada");
    return fx_.FazerTransferenciaFX(t).at(0);
  }
};

[[noreturn]] void die() {
  ::raise(SIGKILL);
  std::abort();
}

TEST_F(CrashPoints, PostingKilledWithItsSerialClaimedLeavesNothing) {
  post(D(2027, 3, 1), "10.00");
  post(D(2027, 3, 20), "20.00");
  connect()->execute(engine::Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0102'"));
  const uint64_t before = ledgerDigest();
  // The insert meets the inactive account: the message box shows with the claim of the serial
  // still uncommitted, and the workstation dies there.
  dieDuring([&] {
    HostCallbacks cb;
    cb.messageBox = [](const std::string&, int, const std::string&) -> int { die(); };
    SetHostCallbacks(cb);
    fx_.InicializarFX(db_, kLogin, kSenha);
    post(D(2027, 3, 5), "5.00", "1.0102");
  });
  EXPECT_EQ(ledgerDigest(), before);
  expectSoundFile();
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 3);
}

TEST_F(CrashPoints, TransferDeletionKilledAfterTheFirstHalfsWritesLeavesBothHalves) {
  post(D(2027, 3, 1), "10.00", "1.0201");
  const CLancamento saida = transfer();
  post(D(2027, 3, 20), "20.00", "1.0101");
  const uint64_t before = ledgerDigest();
  // Between the read of the pair and the transaction, the incoming account's row is removed:
  // the second half's history row cannot be written, after the first half's history row, delete
  // and shift. The workstation dies as the failure leaves the operation, its transaction open.
  dieDuring([&] {
    testhook::install([&](const char* point) {
      if (std::string(point) == "exclusao-de-transferencia.antes-da-transacao")
        connect()->execute(engine::Sql("DELETE FROM Contas WHERE Codigo = '1.0201'"));
    });
    HostCallbacks cb;
    cb.setPointer = [](int pointer) {
      if (pointer == kPointerDefault) die();
    };
    SetHostCallbacks(cb);
    fx_.InicializarFX(db_, kLogin, kSenha);
    fx_.ExcluirLancamentoFX(saida.Id(), saida.IdConcorrencia());
  });
  EXPECT_EQ(ledgerDigest(), before);
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Transferencia <> 0"), 2);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = 3"), 0);
  connect()->execute(
      engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('1.0201', 'BANCO DO BRASIL')"));
  expectSoundFile();
}

TEST_F(CrashPoints, DeletionKilledAfterItsCommitIsWhollyThere) {
  post(D(2027, 3, 1), "10.00");
  const CLancamento e = post(D(2027, 3, 5), "-4.00", "1.0101", "3", "0101", 2);
  post(D(2027, 3, 20), "20.00", "1.01", "3", "01", 2);
  // The busy pointer is cleared when the operation ends, after its commit: the workstation dies
  // before the host hears that the deletion was made.
  dieDuring([&] {
    HostCallbacks cb;
    cb.setPointer = [](int pointer) {
      if (pointer == kPointerDefault) die();
    };
    SetHostCallbacks(cb);
    fx_.InicializarFX(db_, kLogin, kSenha);
    fx_.ExcluirLancamentoFX(e.Id(), e.IdConcorrencia());
  });
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Id = " + std::to_string(e.Id())), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = 3 AND Id = " +
                   std::to_string(e.Id())),
            1);
  EXPECT_EQ(scalar("SELECT SaldoCentroCusto FROM Lancamentos WHERE Id = 3"), 2000);  // shifted
  expectSoundFile();
}

}  // namespace
}  // namespace fluxora::testing
