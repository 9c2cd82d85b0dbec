// Two workstations reconciling at once, interleaved on purpose: the first is paused at a point
// of its work (before a decision's transaction, or inside it with the line already marked, or
// before an import's transaction) while the second does its work to the end; then the first goes
// on. Whatever the order, a line settles once, an entry is settled by one line, a statement's
// line is stored once, and the balances are their recomputation.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "conciliacao/extratos.h"
#include "frame/testhook.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// A workstation on a thread of its own with its own login, doing `trabalho`; when it reaches
// `ponto` the first time it says so and, if `pausar`, waits there until told to go on.
class Estacao {
 public:
  Estacao(const std::string& banco, const char* ponto, bool pausar,
          std::function<void(Fluxora&)> trabalho)
      : thread_([=] { trabalhar(banco, ponto, pausar, trabalho); }) {}
  ~Estacao() {
    seguir();
    if (thread_.joinable()) thread_.join();
  }

  // Waits until the workstation reached its point (or ended without reaching it).
  void esperarPonto() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return chegou_ || terminou_; });
  }
  void seguir() {
    std::lock_guard<std::mutex> l(m_);
    seguir_ = true;
    cv_.notify_all();
  }
  // Waits for the end of the work; its failure, if any.
  std::exception_ptr fim() {
    seguir();
    thread_.join();
    return falha_;
  }

 private:
  void trabalhar(const std::string& banco, const char* ponto, bool pausar,
                 const std::function<void(Fluxora&)>& trabalho) {
    testhook::install([=](const char* p) {
      if (std::string(p) != ponto) return;
      std::unique_lock<std::mutex> l(m_);
      if (chegou_) return;
      chegou_ = true;
      cv_.notify_all();
      if (pausar) cv_.wait(l, [this] { return seguir_; });
    });
    try {
      Fluxora fx;
      fx.InicializarFX(banco, kLogin, kSenha);
      trabalho(fx);
    } catch (...) {
      falha_ = std::current_exception();
    }
    testhook::install({});
    std::lock_guard<std::mutex> l(m_);
    terminou_ = true;
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool chegou_ = false, seguir_ = false, terminou_ = false;
  std::exception_ptr falha_;
  std::thread thread_;
};

std::string descricaoDe(std::exception_ptr e) {
  if (!e) return "";
  try {
    std::rethrow_exception(e);
  } catch (const FluxoraError& f) {
    return f.descricao();
  } catch (const std::exception& f) {
    return f.what();
  }
}

class Intercalacao : public ConciliacaoTest {
 protected:
  void SetUp() override {
    ConciliacaoTest::SetUp();
    f1 = prever(5, "-100", "BOLETO");
    f2 = prever(6, "-100", "BOLETO");
    f3 = prever(10, "-250", "FORNECEDOR");
    gravar(dir_.file("extrato.ofx"),
           ofxCom("20270301", "20270331",
                  {transacao("20270305", "-100.00", "L1", "BOLETO"),
                   transacao("20270306", "-100.00", "L2", "BOLETO"),
                   transacao("20270310", "-250.00", "L3", "FORNECEDOR")}));
    importar(dir_.file("extrato.ofx"));
  }

  // What must hold whatever the interleaving: every reconciled line's entries add up to it and
  // are no other line's, every settled forecast is some line's, the balances recompute.
  void conferirRazao() {
    EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato l WHERE Situacao = 'C' AND Valor <> "
                     "(SELECT sum(c.Valor) FROM ConciliacoesDeExtrato c WHERE c.IdLinha = l.Id)"),
              0);
    EXPECT_EQ(scalar("SELECT count(*) FROM ConciliacoesDeExtrato c JOIN LinhasDeExtrato l ON "
                     "l.Id = c.IdLinha WHERE l.Situacao <> 'C'"),
              0);
    EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Realizado = 'S'"),
              scalar("SELECT count(DISTINCT IdLancamento) FROM ConciliacoesDeExtrato"));
    EXPECT_TRUE(recomputeFromScratch(raw()).empty());
  }

  std::vector<int32_t> lancamentosDa(int32_t linha) {
    return CConciliacao::LerLinha(linha).Lancamentos;
  }

  int32_t f1, f2, f3;
};

const char* const kLinhaAlterada = "A linha 1 do extrato não foi localizada ou outro usuário";

// The other workstation decides the same line while the first is between its reads and its
// transaction: the first is refused, and nothing of it stays.
TEST_F(Intercalacao, TheSameLineDecidedMeanwhile) {
  Estacao a(db_, "conciliacao.antes-da-decisao", true,
            [&](Fluxora& fx) { CConciliacao(fx).ConciliarLinha(1, 0, {f1}); });
  a.esperarPonto();
  c_.ConciliarLinha(1, 0, {f2});
  EXPECT_NE(descricaoDe(a.fim()).find(kLinhaAlterada), std::string::npos);
  EXPECT_EQ(lancamentosDa(1), std::vector<int32_t>{f2});
  EXPECT_EQ(estadoDe(f1), "? 2027-03-05 -10000");
  conferirRazao();
}

// The first holds the line marked, inside its transaction, when the other one starts on the
// same line: the other waits for the first to commit and is then refused.
TEST_F(Intercalacao, TheSameLineDecidedWhileTheFirstHoldsIt) {
  Estacao a(db_, "conciliacao.linha-marcada", true,
            [&](Fluxora& fx) { CConciliacao(fx).ConciliarLinha(1, 0, {f1}); });
  a.esperarPonto();
  Estacao b(db_, "conciliacao.antes-da-decisao", false,
            [&](Fluxora& fx) { CConciliacao(fx).ConciliarLinha(1, 0, {f2}); });
  b.esperarPonto();
  // The second begins its transaction now, and waits for the first's lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a.seguir();
  EXPECT_EQ(descricaoDe(a.fim()), "");
  EXPECT_NE(descricaoDe(b.fim()).find(kLinhaAlterada), std::string::npos);
  EXPECT_EQ(lancamentosDa(1), std::vector<int32_t>{f1});
  EXPECT_EQ(estadoDe(f2), "? 2027-03-06 -10000");
  conferirRazao();
}

// Two lines take the same forecast: the second to commit is refused by the forecast's state.
TEST_F(Intercalacao, TheSameForecastTakenByAnotherLineMeanwhile) {
  Estacao a(db_, "conciliacao.antes-da-decisao", true,
            [&](Fluxora& fx) { CConciliacao(fx).ConciliarLinha(1, 0, {f1}); });
  a.esperarPonto();
  c_.ConciliarLinha(2, 0, {f1});
  EXPECT_EQ(descricaoDe(a.fim()),
            "O lançamento " + std::to_string(f1) + " não é uma previsão em aberto.");
  EXPECT_EQ(CConciliacao::LerLinha(1).Situacao, "pendente");
  EXPECT_EQ(lancamentosDa(2), std::vector<int32_t>{f1});
  conferirRazao();
}

// Both workstations apply what is certain at once: each line is applied by one of them.
TEST_F(Intercalacao, WhatIsCertainAppliedByTwoAtOnce) {
  FiltroDoExtrato f;
  f.CodConta = "1.0201";
  ResultadoDaAplicacao primeira;
  Estacao a(db_, "conciliacao.antes-da-decisao", true,
            [&](Fluxora& fx) { primeira = CConciliacao(fx).AplicarConciliacao(f); });
  a.esperarPonto();
  const ResultadoDaAplicacao segunda = c_.AplicarConciliacao(f);
  EXPECT_EQ(descricaoDe(a.fim()), "");
  ASSERT_EQ(segunda.Aplicadas.size(), 1u);  // the two boletos take each other's forecasts
  EXPECT_EQ(segunda.Aplicadas[0].Lancamentos, std::vector<int32_t>{f3});
  EXPECT_TRUE(primeira.Aplicadas.empty());
  ASSERT_EQ(primeira.Recusadas.size(), 1u);
  EXPECT_EQ(primeira.Recusadas[0].IdLinha, 3);
  conferirRazao();
}

// The same statement imported by two workstations at once: its lines are stored once.
TEST_F(Intercalacao, TheSameStatementImportedByTwoAtOnce) {
  ResultadoDoExtrato primeira;
  Estacao a(db_, "conciliacao.antes-da-importacao", true, [&](Fluxora&) {
    primeira = CConciliacao::ImportarExtrato(LerExtratoOfx(extrato("marco-1252.ofx")), "1.0201");
  });
  a.esperarPonto();
  EXPECT_EQ(importar(extrato("marco-1252.ofx")).Novas, 11);
  EXPECT_EQ(descricaoDe(a.fim()), "");
  EXPECT_EQ(primeira.Novas, 0);
  EXPECT_EQ(primeira.Repetidas, 11);
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato"), 14);
}

}  // namespace
}  // namespace fluxora::testing
