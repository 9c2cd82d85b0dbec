// The register of the web face: the rows of a code with its sub-codes and the running balance
// of that code, by period, state and page.
#include "web/razao.h"

#include <gtest/gtest.h>

#include "helpers/operacoes.h"
#include "reports/cadastros.h"
#include "support/ledger_fixture.h"
#include "web/painel.h"

namespace fluxora::testing {
namespace {

using web::DimensaoDoSaldo;
using web::FiltroDoRazao;

// Checks the register, the balance tree and the daily flow of the web face against one small
// ledger of six rows. SetUp posts the rows before each test, and the expected Ids 1 to 6 follow
// the order of those posts, so a new or moved post shifts the expected tables. This helper builds
// the search for lerRazao, with defaults that mean the whole period, any state and the first page
// of 50. The tests compare amounts as text, first row by row and then summed by code and by day.
FiltroDoRazao filtro(DimensaoDoSaldo d, const std::string& codigo,
                     std::optional<DateTime> de = std::nullopt,
                     std::optional<DateTime> ate = std::nullopt, const std::string& situacao = "",
                     int pagina = 1, int porPagina = 50) {
  FiltroDoRazao f;
  f.dimensao = d;
  f.codigo = codigo;
  f.de = de;
  f.ate = ate;
  f.situacao = situacao;
  f.pagina = pagina;
  f.porPagina = porPagina;
  return f;
}

class RazaoWeb : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    post(D(2027, 3, 1), "100.00", "1.0101", "1.01");
    post(D(2027, 3, 2), "50.00", "1.0102", "1.01");
    post(D(2027, 3, 2), "-30.00", "1.0201", "2");
    // Kept because the settlement below must name the row's Id, its IdConcorrencia and its value.
    const CLancamento n = post(D(2027, 3, 3), "-20.00", "1.0101", "2");
    CBaixa b;
    // Settled as not realised, the row stays in the register but moves no balance: 1.01 stands at
    // 150.00 both before and after row 4.
    b.TipoBaixa(BAIXA_NAO_REALIZADO);
    b.DataRealizacao(Variant(D(2027, 3, 3)));
    b.IdLancamento(n.Id());
    b.IdConcorrencia(n.IdConcorrencia());
    b.ValorBaixado(n.Valor());
    fx_.BaixarLancamentoFX(b);
    // Writes two rows, -10.00 on 1.0101 and +10.00 on 1.0201. The global balance therefore dips to
    // 110.00 at row 5 and is back at 120.00 at row 6.
    fx_.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "10.00", D(2027, 3, 4)));
  }

  using Linhas = std::vector<std::pair<int32_t, std::string>>;

  // (Id, running balance) of each row of the page, then the balance before it.
  std::pair<Linhas, std::string> ler(FiltroDoRazao f) {
    const web::Razao r = web::lerRazao(raw(), f);
    Linhas v;
    for (const auto& l : r.linhas) v.emplace_back(l.id, l.saldo.toString());
    return {v, r.saldoAnterior.toString()};
  }

  struct Caso {
    FiltroDoRazao filtro;
    Linhas linhas;
    std::string anterior;
  };
  void conferir(std::initializer_list<Caso> casos) {
    for (const Caso& c : casos) {
      const auto [linhas, anterior] = ler(c.filtro);
      const std::string qual = std::string(reports::nomeDaDimensao(c.filtro.dimensao)) + " " +
                               c.filtro.codigo + " " + c.filtro.situacao;
      EXPECT_EQ(linhas, c.linhas) << qual;
      EXPECT_EQ(anterior, c.anterior) << qual;
    }
  }
};

TEST_F(RazaoWeb, RunningBalancesFollowTheChosenCodeWithItsSubCodes) {
  conferir({
      {filtro(DimensaoDoSaldo::conta, "1.01"),
       {{1, "100.00"}, {2, "150.00"}, {4, "150.00"}, {5, "140.00"}},
       "0.00"},
      {filtro(DimensaoDoSaldo::conta, "1.0201"), {{3, "-30.00"}, {6, "-20.00"}}, "0.00"},
      {filtro(DimensaoDoSaldo::global, ""),
       {{1, "100.00"}, {2, "150.00"}, {3, "120.00"}, {4, "120.00"}, {5, "110.00"}, {6, "120.00"}},
       "0.00"},
      // The transfer type counts only under itself.
      {filtro(DimensaoDoSaldo::recDesp, "0"), {}, "0.00"},
      {filtro(DimensaoDoSaldo::recDesp, "001"), {{5, "-10.00"}, {6, "0.00"}}, "0.00"},
      {filtro(DimensaoDoSaldo::conta, "1", D(2027, 3, 3)),
       {{4, "120.00"}, {5, "110.00"}, {6, "120.00"}},
       "120.00"},
      {filtro(DimensaoDoSaldo::conta, "1", std::nullopt, D(2027, 3, 2)),
       {{1, "100.00"}, {2, "150.00"}, {3, "120.00"}},
       "0.00"},
      // Settled as not realised, a row counts in no balance, also among its own kind.
      {filtro(DimensaoDoSaldo::conta, "1", std::nullopt, std::nullopt, "N"), {{4, "0.00"}}, "0.00"},
      {filtro(DimensaoDoSaldo::global, "", std::nullopt, std::nullopt, "", 2, 2),
       {{3, "120.00"}, {4, "120.00"}},
       "150.00"},
      {filtro(DimensaoDoSaldo::global, "", std::nullopt, std::nullopt, "", 9, 2), {}, "120.00"},
  });
  // On a code without sub-codes the running balance is the one stored on each row.
  for (const auto& [id, saldo] : ler(filtro(DimensaoDoSaldo::conta, "1.0201")).first) {
    const int64_t guardado =
        scalar("SELECT SaldoConta FROM Lancamentos WHERE Id = " + std::to_string(id));
    EXPECT_EQ(Currency::fromCents(guardado).toString(), saldo) << id;
  }
  EXPECT_EQ(ler(filtro(DimensaoDoSaldo::conta, "1")).first.size(), 6u);
  const web::Razao paginas = web::lerRazao(
      raw(), filtro(DimensaoDoSaldo::global, "", std::nullopt, std::nullopt, "", 1, 4));
  EXPECT_EQ(paginas.total, 6);
  EXPECT_EQ(paginas.paginas, 2);
  EXPECT_EQ(paginas.saldoFinal.toString(), "120.00");
  EXPECT_EQ(
      refusalOf([&] { web::lerRazao(raw(), filtro(DimensaoDoSaldo::parceiro, "abc")); }).numero(),
      5);
}

// With a state filter the balance column is the running balance of the rows shown, from their sum
// before the period: the register of what is still forecast, or of what is in the bank.
TEST_F(RazaoWeb, AStateFilterShowsTheRunningBalanceOfItsOwnRows) {
  CBaixa b;
  b.TipoBaixa(BAIXA_TOTAL);
  b.DataRealizacao(Variant(D(2027, 3, 2)));
  b.IdLancamento(2);
  b.IdConcorrencia(0);
  b.ValorBaixado(M("50.00"));
  fx_.BaixarLancamentoFX(b);  // 50.00 of 1.0102 realised; the rest still forecast
  conferir({
      {filtro(DimensaoDoSaldo::conta, "1", std::nullopt, std::nullopt, "?"),
       {{1, "100.00"}, {3, "70.00"}, {5, "60.00"}, {6, "70.00"}},
       "0.00"},
      {filtro(DimensaoDoSaldo::conta, "1", D(2027, 3, 2), std::nullopt, "?"),
       {{3, "70.00"}, {5, "60.00"}, {6, "70.00"}},
       "100.00"},
      {filtro(DimensaoDoSaldo::conta, "1", D(2027, 3, 3), D(2027, 3, 3), "?"), {}, "70.00"},
      {filtro(DimensaoDoSaldo::conta, "1.01", std::nullopt, std::nullopt, "S"),
       {{2, "50.00"}},
       "0.00"},
      {filtro(DimensaoDoSaldo::global, "", D(2027, 3, 4), std::nullopt, "S"), {}, "50.00"},
      {filtro(DimensaoDoSaldo::global, "", std::nullopt, std::nullopt, "?", 2, 2),
       {{5, "60.00"}, {6, "70.00"}},
       "70.00"},
  });
}

TEST_F(RazaoWeb, DashboardTreeAndDailyFlowAgreeWithTheRows) {
  auto arvore = [&](DimensaoDoSaldo d, DateTime dia) {
    std::vector<std::pair<std::string, std::string>> v;
    const web::ArvoreDoPainel a = web::arvoreDeSaldos(raw(), d, dia);
    v.emplace_back("global", a.global.toString());
    for (const auto& s : a.codigos) v.emplace_back(s.codigo, s.saldo.toString());
    return v;
  };
  using Saldos = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(arvore(DimensaoDoSaldo::conta, D(2027, 3, 2)), (Saldos{{"global", "120.00"},
                                                                   {"1", "120.00"},
                                                                   {"1.01", "150.00"},
                                                                   {"1.0101", "100.00"},
                                                                   {"1.0102", "50.00"},
                                                                   {"1.02", "-30.00"},
                                                                   {"1.0201", "-30.00"},
                                                                   {"1.0202", "0.00"},
                                                                   {"2", "0.00"},
                                                                   {"2.01", "0.00"}}));
  const Saldos depois = arvore(DimensaoDoSaldo::conta, D(2027, 3, 4));
  EXPECT_EQ(depois[2], (std::pair<std::string, std::string>{"1.01", "140.00"}));
  EXPECT_EQ(depois[5], (std::pair<std::string, std::string>{"1.02", "-20.00"}));

  const auto dias = web::fluxoDiario(raw(), D(2027, 2, 28), D(2027, 3, 4), D(2027, 3, 3));
  ASSERT_EQ(dias.size(), 5u);
  std::vector<std::string> saldos, vencidos;
  for (const auto& d : dias) {
    saldos.push_back(d.saldoFinal.toString());
    vencidos.push_back(d.entradasVencidas.toString() + "/" + d.saidasVencidas.toString() + "/" +
                       std::to_string(d.vencidos));
  }
  EXPECT_EQ(saldos, (std::vector<std::string>{"0.00", "100.00", "120.00", "120.00", "120.00"}));
  // Forecasts still open and dated before today are overdue, inflows apart from outflows; the
  // one settled as not realised does not count at all; the transfer between two of the
  // company's accounts is neither money in nor out of the global view: it is kept apart.
  EXPECT_EQ(vencidos, (std::vector<std::string>{"0.00/0.00/0", "100.00/0.00/1", "50.00/-30.00/2",
                                                "0.00/0.00/0", "0.00/0.00/0"}));
  EXPECT_EQ(dias[2].entradasPrevistas.toString(), "50.00");
  EXPECT_EQ(dias[2].saidasPrevistas.toString(), "-30.00");
  EXPECT_EQ(dias[4].entradasPrevistas.toString(), "0.00");
  EXPECT_EQ(dias[4].saidasPrevistas.toString(), "0.00");
  EXPECT_EQ(dias[4].transferencias.toString(), "10.00");
}

}  // namespace
}  // namespace fluxora::testing
