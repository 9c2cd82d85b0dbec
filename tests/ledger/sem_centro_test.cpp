// "No centre" is the absence of a centre, never a code: centres whose codes are "@@@" or "$@#"
// (codes a host may give) do not stop the operations on entries without a centre.
#include "helpers/operacoes.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// Runs five operations (posting, reversal, transfer, later settlement, partial settlement on the
// same day) against an entry without a centre that sits between two rows of a centre coded "@@@"
// or "$@#". Each case is a lambda that gets the library object and that entry. Afterwards the
// balances are recomputed from scratch, and an empty list of differences means the operation
// neither failed nor mixed up the two kinds of row.
struct Caso {
  const char* nome;
  std::function<void(Fluxora&, const CLancamento& semCentro)> fazer;
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

const Caso kCasos[] = {
    {"Lancamento",
     [](Fluxora& fx, const CLancamento&) {
       fx.FazerLancamentoFX(D(2027, 3, 9), D(2027, 3, 9), M("-7"), "sem centro", "1.0101", "3");
     }},
    {"Estorno",
     [](Fluxora& fx, const CLancamento& e) { fx.EstornarLancamentoFX("estorno", e.Id(), 0); }},
    {"Transferencia",
     [](Fluxora& fx, const CLancamento&) {
       fx.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "5", D(2027, 3, 9)));
     }},
    {"BaixaParaDepois",
     [](Fluxora& fx, const CLancamento& e) {
       // The 12th lies past the row of the 8th, so the entry changes places with a row that has
       // the centre.
       CBaixa b = pedido(e, BAIXA_TOTAL, D(2027, 3, 12), e.Valor());
       fx.BaixarLancamentoFX(b);
     }},
    {"BaixaParcialNoDia",
     [](Fluxora& fx, const CLancamento& e) {
       // Same date and -1 out of -10: the amount changes but the day does not.
       CBaixa b = pedido(e, BAIXA_PARCIAL, e.Data(), M("-1"));
       fx.BaixarLancamentoFX(b);
     }},
};

class SemCentro : public LedgerTest,
                  public ::testing::WithParamInterface<std::tuple<Caso, const char*>> {};

TEST_P(SemCentro, OperatesBesideRowsOfACentreWhoseCodeIsAnyText) {
  const auto& [caso, codigo] = GetParam();
  engine::Sql sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES (");
  sql.bind(codigo) << ", 'CENTRO DO ANFITRIÃO')";
  raw().execute(sql);
  post(D(2027, 3, 1), "40", "1.0101", "3", codigo);
  const CLancamento semCentro = post(D(2027, 3, 5), "-10", "1.0101", "3");
  post(D(2027, 3, 8), "25", "1.0201", "3", codigo);
  caso.fazer(fx_, semCentro);
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
}

// Five cases times two codes give ten tests. Test names may hold only letters, digits and
// underscores, so the codes are spelled as words.
INSTANTIATE_TEST_SUITE_P(Casos, SemCentro,
                         ::testing::Combine(::testing::ValuesIn(kCasos),
                                            ::testing::Values("@@@", "$@#")),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).nome) +
                                  (std::string(std::get<1>(p.param)) == "@@@" ? "_ArrobasTriplas"
                                                                              : "_CifraoArroba");
                         });

}  // namespace
}  // namespace fluxora::testing
