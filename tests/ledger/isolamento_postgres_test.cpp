// Two workstations on the server, interleaved on purpose in the manner of PostgreSQL's isolation
// tester: one is paused before each statement of its operation in turn while the other runs a
// whole operation of its own (waiting, when it must, for the first one's lock). A posting meets,
// at every step, a posting, a deletion, a settlement and a transfer of earlier entries, each way
// round. Every interleaving must leave the ledger as some serial order of the operations that
// committed would, with every balance right; a workstation that is refused gets a documented
// error and leaves nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

using Resultado = std::optional<FluxoraError>;  // none: the operation committed

// A workstation: a thread with its own logged-in connection, running one task at a time. A task
// may be paused before its k-th statement.
class Estacao {
 public:
  explicit Estacao(const std::string& uri) : thread_([this, uri] { loop(uri); }) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return ready_; });
    if (loginFailure_) throw std::runtime_error(*loginFailure_);
  }
  ~Estacao() {
    {
      std::lock_guard<std::mutex> l(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // Starts `task`; with `pauseAt` > 0 the workstation stops before that statement of it.
  void start(std::function<void(Fluxora&)> task, int pauseAt = 0) {
    std::lock_guard<std::mutex> l(m_);
    task_ = std::move(task);
    pauseAt_ = pauseAt;
    paused_ = resume_ = done_ = false;
    result_.reset();
    statements_ = 0;
    cv_.notify_all();
  }
  // Waits until the task is paused or done; true when paused.
  bool waitPausedOrDone() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return paused_ || done_; });
    return paused_ && !done_;
  }
  bool done() {
    std::lock_guard<std::mutex> l(m_);
    return done_;
  }
  void resume() {
    std::lock_guard<std::mutex> l(m_);
    resume_ = true;
    cv_.notify_all();
  }
  Resultado finish() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return done_; });
    return result_;
  }
  int statements() {
    std::lock_guard<std::mutex> l(m_);
    return statements_;
  }

 private:
  void loop(const std::string& uri) {
    Fluxora fx;
    try {
      fx.InicializarFX(uri, kLogin, kSenha);
    } catch (const FluxoraError& e) {
      loginFailure_ = e.descricao();
    }
    std::unique_lock<std::mutex> l(m_);
    ready_ = true;
    cv_.notify_all();
    for (;;) {
      cv_.wait(l, [&] { return quit_ || task_; });
      if (quit_) return;
      auto task = std::move(task_);
      task_ = nullptr;
      l.unlock();
      testhook::install([this](const char* point) {
        if (std::strcmp(point, engine::kStatementPoint) != 0) return;
        std::unique_lock<std::mutex> lk(m_);
        if (++statements_ != pauseAt_) return;
        paused_ = true;
        cv_.notify_all();
        cv_.wait(lk, [&] { return resume_; });
      });
      Resultado r;
      try {
        task(fx);
      } catch (const FluxoraError& e) {
        r = e;
      }
      testhook::install({});
      l.lock();
      result_ = r;
      done_ = true;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool ready_ = false, quit_ = false;
  std::optional<std::string> loginFailure_;
  std::function<void(Fluxora&)> task_;
  int pauseAt_ = 0, statements_ = 0;
  bool paused_ = false, resume_ = false, done_ = false;
  Resultado result_;
  std::thread thread_;  // last: started once the rest is ready
};

struct Operacao {
  const char* nome;
  std::function<void(Fluxora&)> fazer;
};

class IsolamentoPostgres : public LedgerTest {
 protected:
  void SetUp() override {
    if (!onServer()) GTEST_SKIP() << "roda no servidor PostgreSQL (FLUXORA_TEST_ENGINE=servidor)";
    LedgerTest::SetUp();
    // Earlier entries the other workstation acts on, and one after the posting's date.
    apagada_ = post(D(2027, 3, 5), "-40.00", "1.0101", "2.01", "0101", 2);
    baixada_ = post(D(2027, 3, 6), "-30.00", "1.0101", "2.02");
    post(D(2027, 3, 12), "25.00", "1.0201", "1.01", "01", 1);
    post(D(2027, 3, 22), "10.00", "1.0101", "3");
    for (const char* t : kTabelas)
      raw().execute(engine::Sql(std::string("CREATE TABLE base_") + t + " AS SELECT * FROM " + t));
    a_ = std::make_unique<Estacao>(db_ + "&application_name=isolamento_a");
    b_ = std::make_unique<Estacao>(db_ + "&application_name=isolamento_b");
  }

  void TearDown() override {
    a_.reset();
    b_.reset();
    LedgerTest::TearDown();
  }

  // The ledger as it stood before the operations.
  void restaurar() {
    raw().beginLevel();
    for (const char* t : kTabelas) {
      raw().execute(engine::Sql(std::string("DELETE FROM ") + t));
      raw().execute(engine::Sql(std::string("INSERT INTO ") + t + " SELECT * FROM base_" + t));
    }
    raw().commitLevel();
  }

  // Everything the operations write, but the time stamps of the history rows.
  std::string conteudo() {
    std::string out;
    for (const char* sql :
         {"SELECT * FROM Lancamentos ORDER BY Id", "SELECT Serial FROM Serial",
          "SELECT SerialSai, SerialEntra FROM Transferencias ORDER BY 1, 2",
          "SELECT IdHistorico, IdUsuario, IdAcao, Id, CodConta, CodRecDesp, CodCentroCusto, "
          "IdParceiroComl, Documento, Valor, Data, DataReferencia, DataVencimento, Historico, "
          "Estorno, DataId, SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, "
          "SaldoGlobal, Estornado, Realizado, Transferencia FROM HistoricosDeLancamentos ORDER BY "
          "IdHistorico"}) {
      auto cur = raw().open(engine::Sql(sql));
      while (cur->next()) {
        for (int i = 0; i < cur->columnCount(); ++i)
          out += (cur->isNull(i) ? std::string("NULL") : cur->text(i)) + "|";
        out += "\n";
      }
      out += "#\n";
    }
    return out;
  }

  // The state the operations `ops`, run one after the other in this order, leave (kept).
  const std::string& serial(const std::vector<const Operacao*>& ops) {
    std::string key;
    for (const Operacao* o : ops) key += std::string(o->nome) + ";";
    auto it = replays_.find(key);
    if (it != replays_.end()) return it->second;
    restaurar();
    for (const Operacao* o : ops) {
      a_->start(o->fazer);
      const Resultado r = a_->finish();
      if (r) ADD_FAILURE() << o->nome << " fails even alone: " << r->descricao();
    }
    return replays_.emplace(key, conteudo()).first->second;
  }

  // True when workstation B waits for a lock on the server.
  bool bEspera() {
    auto cur = raw().open(engine::Sql(
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'isolamento_b' AND "
        "wait_event_type = 'Lock'"));
    cur->next();
    return cur->integer(0) > 0;
  }

  // A refusal a host is told about: one of the library's own errors, or the engine's busy.
  static bool documentada(const FluxoraError& e) {
    static const int32_t kNumeros[] = {FX_ERRO_LANCAMENTO,    FX_ERRO_EXCLUSAO,   FX_ERRO_BAIXA,
                                       FX_ERRO_TRANSFERENCIA, FX_ERRO_JA_BAIXADO, FX_ERRO_LOGIN,
                                       engine::kCodeBusy};
    return !e.descricao().empty() &&
           std::find(std::begin(kNumeros), std::end(kNumeros), e.numero()) != std::end(kNumeros);
  }

  // Pauses `pausada` before each of its statements in turn while `outra` runs whole.
  void intercalar(const Operacao& pausada, const Operacao& outra) {
    int passos = 0;
    std::map<std::string, int> recusas;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(pausada.nome) + " parada antes da instrução " + std::to_string(k) +
                   ", " + outra.nome + " inteira");
      restaurar();
      a_->start(pausada.fazer, k);
      if (!a_->waitPausedOrDone()) {
        a_->finish();
        break;  // the operation has fewer statements
      }
      ++passos;
      b_->start(outra.fazer);
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!b_->done() && !bEspera()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "B neither ends nor waits";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      a_->resume();
      const Resultado ra = a_->finish();
      const Resultado rb = b_->finish();
      for (const Resultado* r : {&ra, &rb}) {
        if (!*r) continue;
        EXPECT_TRUE(documentada(**r)) << (*r)->numero() << " " << (*r)->descricao();
        ++recusas[(*r)->descricao().substr(0, (*r)->descricao().find('\n'))];
      }
      EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
      EXPECT_TRUE(recomputeFromScratch(raw()).empty());
      const std::string agora = conteudo();
      if (!ra && !rb) {
        EXPECT_TRUE(agora == serial({&pausada, &outra}) || agora == serial({&outra, &pausada}))
            << "both committed, in no serial order";
      } else if (!ra) {
        EXPECT_EQ(agora, serial({&pausada})) << "only " << pausada.nome << " committed";
      } else if (!rb) {
        EXPECT_EQ(agora, serial({&outra})) << "only " << outra.nome << " committed";
      } else {
        EXPECT_EQ(agora, serial({})) << "both refused";
      }
      if (HasFailure()) return;
    }
    EXPECT_GE(passos, 5) << pausada.nome;  // the operation was paused at every statement it has
    std::string resumo;
    for (const auto& [m, n] : recusas) resumo += "\n  " + std::to_string(n) + "x " + m;
    std::printf("[ isolamento ] %s parada em %d passos contra %s: recusas%s\n", pausada.nome,
                passos, outra.nome, resumo.empty() ? " nenhuma" : resumo.c_str());
  }

  static constexpr const char* kTabelas[] = {"Lancamentos", "HistoricosDeLancamentos", "Serial",
                                             "Transferencias"};
  CLancamento apagada_, baixada_;
  std::unique_ptr<Estacao> a_, b_;
  std::map<std::string, std::string> replays_;

  const Operacao lancamento_{"o lançamento", [](Fluxora& fx) {
                               fx.FazerLancamentoFX(D(2027, 3, 20), D(2027, 3, 20), M("100.00"),
                                                    "LANCAMENTO A", "1.0101", "3", "0101", 2);
                             }};
  const Operacao anterior_{"um lançamento anterior", [](Fluxora& fx) {
                             fx.FazerLancamentoFX(D(2027, 3, 10), D(2027, 3, 10), M("-15.00"),
                                                  "ANTERIOR", "1.01", "2.01", "0101", 2);
                           }};
  const Operacao exclusao_{"a exclusão de um anterior",
                           [this](Fluxora& fx) { fx.ExcluirLancamentoFX(apagada_.Id(), 0); }};
  const Operacao baixa_{"a baixa de um anterior", [this](Fluxora& fx) {
                          // Realised after the posting's date: the entry moves past it.
                          CBaixa b = pedido(baixada_, BAIXA_TOTAL, D(2027, 3, 25), M("-30.00"));
                          fx.BaixarLancamentoFX(b);
                        }};
  const Operacao transferencia_{
      "uma transferência anterior", [](Fluxora& fx) {
        fx.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "20.00", D(2027, 3, 8)));
      }};
};

TEST_F(IsolamentoPostgres, PostingAgainstAnEarlierPosting) {
  intercalar(lancamento_, anterior_);
  intercalar(anterior_, lancamento_);
}

TEST_F(IsolamentoPostgres, PostingAgainstTheDeletionOfAnEarlierEntry) {
  intercalar(lancamento_, exclusao_);
  intercalar(exclusao_, lancamento_);
}

TEST_F(IsolamentoPostgres, PostingAgainstTheSettlementOfAnEarlierEntry) {
  intercalar(lancamento_, baixa_);
  intercalar(baixa_, lancamento_);
}

TEST_F(IsolamentoPostgres, PostingAgainstAnEarlierTransfer) {
  intercalar(lancamento_, transferencia_);
  intercalar(transferencia_, lancamento_);
}

}  // namespace
}  // namespace fluxora::testing
