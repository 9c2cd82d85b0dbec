// Each operation's failures carry its own number: an amount out of range met by the arithmetic
// of a transfer, a reversal or a settlement is raised with that operation's number.
#include <limits>

#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// The text is the same for every case; only the number and the origin tell the operations apart.
const char* const kForaDoLimite = "Valor monetário fora do limite permitido.";

struct Caso {
  const char* nome;
  // preparar must succeed, since it runs before the state snapshot; fazer is the call expected to
  // fail.
  std::function<void(Fluxora&)> preparar, fazer;
  int32_t numero;
  const char* origem;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Caso.
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

void lancar(Fluxora& fx, int dia, const char* valor) {
  fx.FazerLancamentoFX(D(2027, 3, dia), D(2027, 3, dia), M(valor), "perto do limite", "1.0201",
                       "3");
}

const Caso kCasos[] = {
    {"TransferenciaDeValorSemMagnitude", [](Fluxora&) {},
     [](Fluxora& fx) {
       CTransferencia t = transferencia("1.0102", "1.0201", "1", D(2027, 3, 2));
       // The lowest int64 has no positive counterpart: its magnitude is one above the maximum.
       t.Valor(Currency::fromScaled(std::numeric_limits<int64_t>::min()));
       fx.FazerTransferenciaFX(t);
     },
     FX_ERRO_TRANSFERENCIA, "em Fluxora.FazerTransferenciaFX"},
    {"TransferenciaAlemDoSaldoMinimo", [](Fluxora& fx) { lancar(fx, 1, "-922337203685477.58"); },
     [](Fluxora& fx) {
       // The balance is -9223372036854775800 in ten-thousandths, 8 above the minimum, so taking
       // 100 more overflows.
       fx.FazerTransferenciaFX(transferencia("1.0102", "1.0201", "0.01", D(2027, 3, 2)));
     },
     FX_ERRO_TRANSFERENCIA, "em Fluxora.FazerTransferenciaFX"},
    {"EstornoAlemDoSaldoMaximo",
     [](Fluxora& fx) {
       // The order matters: -1 makes room for the +1 that returns to the peak. Reversing the -1
       // then needs 922337203685478.58, above the maximum of 922337203685477.5807.
       lancar(fx, 1, "922337203685477.58");
       lancar(fx, 1, "-1");
       lancar(fx, 1, "1");
     },
     [](Fluxora& fx) { fx.EstornarLancamentoFX("estorno", 2, 0); }, FX_ERRO_ESTORNO,
     "em Fluxora.EstornarLancamentoFX"},
};

class NumeroDaOperacao : public LedgerTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(NumeroDaOperacao, AnAmountOutOfRangeCarriesTheOperationsNumberAndStoresNothing) {
  GetParam().preparar(fx_);
  const std::string antes = estado(raw());
  esperarFalha(falha([&] { GetParam().fazer(fx_); }), GetParam().numero, kForaDoLimite,
               GetParam().origem);
  EXPECT_EQ(estado(raw()), antes);
}

// nome becomes the test name's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Casos, NumeroDaOperacao, ::testing::ValuesIn(kCasos),
                         [](const auto& p) { return std::string(p.param.nome); });

}  // namespace
}  // namespace fluxora::testing
