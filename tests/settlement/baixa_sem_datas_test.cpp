// Entries the library stored without a date (the zero date, stored as null) settle like any
// other: their row loads, copies and is written back.
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

struct Caso {
  const char* nome;
  bool semPrevisao;  // the zero date as forecast date, else as reference date
  int32_t tipo;
  DateTime data;  // the realisation date; the zero date: the entry's own day
  const char* valor;
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class BaixaSemDatas : public LedgerTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(BaixaSemDatas, SettlesAndKeepsEveryBalance) {
  const Caso& c = GetParam();
  post(D(2027, 3, 1), "-10", "1.0101", "2.01");
  const DateTime previsao = c.semPrevisao ? DateTime() : D(2027, 3, 10);
  const CLancamento e = fx_.FazerLancamentoFX(previsao, c.semPrevisao ? D(2027, 3, 10) : DateTime(),
                                              M("-100"), "sem data", "1.0101", "2.01");
  post(D(2027, 3, 20), "-1", "1.0101", "2.01");
  const Variant realizacao = c.data == DateTime() ? Variant(previsao) : Variant(c.data);
  CBaixa b = pedido(e, c.tipo, realizacao, M(c.valor));
  const std::shared_ptr<CLancamento> r = fx_.BaixarLancamentoFX(b);
  EXPECT_EQ(r->IdConcorrencia(), 1);
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(acoesDoHistorico(raw(), e.Id()).size(), 2u);
  // The date it had none of stays none.
  const char* vazia = c.semPrevisao && c.data == DateTime() ? "Data" : "DataReferencia";
  EXPECT_EQ(scalar(std::string("SELECT count(*) FROM Lancamentos WHERE ") + vazia + " IS NULL"),
            c.semPrevisao && c.data != DateTime() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BaixaSemDatas,
    ::testing::Values(
        Caso{"SemReferenciaTotalNoDia", false, BAIXA_TOTAL, DateTime(), "-100"},
        Caso{"SemReferenciaTotalDepois", false, BAIXA_TOTAL, D(2027, 3, 15), "-100"},
        Caso{"SemReferenciaParcialAntes", false, BAIXA_PARCIAL, D(2027, 3, 5), "-60"},
        Caso{"SemReferenciaNaoRealizado", false, BAIXA_NAO_REALIZADO, DateTime(), "-100"},
        Caso{"SemPrevisaoTotalNoDia", true, BAIXA_TOTAL, DateTime(), "-100"},
        Caso{"SemPrevisaoTotalParaUmDia", true, BAIXA_TOTAL, D(2027, 3, 15), "-100"},
        Caso{"SemPrevisaoParcialNoDia", true, BAIXA_PARCIAL, DateTime(), "-60"},
        Caso{"SemPrevisaoNaoRealizado", true, BAIXA_NAO_REALIZADO, DateTime(), "-100"}),
    [](const auto& p) { return std::string(p.param.nome); });

}  // namespace
}  // namespace fluxora::testing
