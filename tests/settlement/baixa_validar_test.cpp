// The checks of a settlement request against its entry, in their order.
#include "settlement/baixa_support.h"
#include "settlement/pedido.h"

namespace fluxora::testing {
namespace {

// These texts are compared whole with descricao(), accents and final stop included, so rewording a
// message in the library breaks the cases that name it.
constexpr const char* kId = "Faltando informar o identificador do lançamento a ser baixado.";
constexpr const char* kEstornado =
    "Lançamentos estornados ou que sejam estorno de outro não podem ser baixados.";
constexpr const char* kSinal =
    "Valor baixado não pode ser de sinal diferente do valor do lançamento.";
// An empty date gets this text too, not kSemData. That holds even for an entry posted on the zero
// date: empty is not equal to the zero date, while an explicit DateTime() passes there.
constexpr const char* kDataNaoRealizado =
    "Não é permitido alterar a data de lançamento ao baixá-lo como não-realizado.";
// For a not-realised settlement an amount of 0 ends here, since it differs from -100; kZero is
// expected only for total and partial ones.
constexpr const char* kValorNaoRealizado =
    "Não é permitido alterar o valor de lançamento ao baixá-lo como não-realizado.";
// Rounding comes before the sign check: 0.0049 against an entry of -100 becomes 0.00 and must give
// this text, not kSinal.
constexpr const char* kZero = "Valor baixado não pode ser igual a zero.";
constexpr const char* kTotalDiferente =
    "Foi informada baixa total e um valor baixado diferente do valor do lançamento baixado.";
// The time of day counts here: 10/03/2008 00:00:01 is refused for an entry of 10/03/2008. A
// not-realised settlement is looser and accepts 23:59:59 of the same day.
constexpr const char* kTransferenciaData =
    "Lançamento que é parte de uma transferência não pode ser baixado com data diferente da "
    "original.";
constexpr const char* kTransferenciaParcial =
    "Lancamento parte de uma transferência não pode receber baixa parcial.";
constexpr const char* kAmplitude =
    "Amplitude do valor baixado não pode ser maior que a do valor original do lançamento.";
// Equality is judged after rounding, so -99.995 and -100.0049 both become -100.00 and land here;
// -100.01 stays larger and gets kAmplitude.
constexpr const char* kParcialIgual =
    "Informada baixa parcial, mas valor baixado é igual ao valor original do lançamento.";
constexpr const char* kSemData = "Faltando informar data de realização da previsão para a baixa.";
// Covers 31/02/2008, free text and an explicit null, whereas an empty Variant gives kSemData. The
// same impossible day in a not-realised settlement is expected to fail as error 13 instead.
constexpr const char* kDataInvalida = "Data de realização da previsão baixada é inválida.";

// An aggregate filled by position: a row lists members only up to the last one it changes, so a
// new member belongs at the end, with a default.
struct Caso {
  const char* nome;
  int32_t tipo;
  // Handed to the request unconverted, so a row can hold a date, text, an explicit null or nothing
  // at all.
  Variant data;
  const char* valor;
  const char* mensagem;  // nullptr: the request passes
  int32_t numero = FX_ERRO_BAIXA;
  uint8_t transferencia = 0;
  bool estornado = false, estorno = false;
  // The identifier put in the request only; the entry itself keeps 7.
  int32_t id = 7;
  bool naDataZero = false;  // the entry was posted on the zero date (no date)
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Caso;
// without it a failure would print the raw bytes.
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class ValidarBaixa : public ::testing::TestWithParam<Caso> {};

// Builds an entry of -100 and a request in memory, with no database, then expects either a pass or
// one exact refusal. A row that breaks several rules at once fixes which check comes first.
TEST_P(ValidarBaixa, RecusaNaPrimeiraVerificacaoQueFalha) {
  const Caso& c = GetParam();
  auto e = std::make_shared<CLancamento>();
  e->Id(7);
  e->Valor(M("-100"));
  e->Data(c.naDataZero ? DateTime() : D(2008, 3, 10));
  e->Transferencia(c.transferencia);
  e->Estornado(c.estornado);
  e->Estorno(c.estorno);
  CBaixa b;
  b.TipoBaixa(c.tipo);
  b.DataRealizacao(c.data);
  b.ValorBaixado(M(c.valor));
  b.IdLancamento(c.id);
  // Ties the entry to the request; without this step Validar fails with error 91, as the last test
  // shows.
  settlement::Lancamento(b, e);
  if (!c.mensagem) {
    EXPECT_TRUE(settlement::Validar(b));
    return;
  }
  const FluxoraError f = refusalOf([&] { settlement::Validar(b); });
  EXPECT_EQ(f.numero(), c.numero);
  EXPECT_EQ(f.descricao(), c.mensagem);
  // Validar leaves the origin empty. Refusals that come through BaixarLancamentoFX are expected to
  // carry its name there.
  EXPECT_EQ(f.origem(), "");
}

// Must stay the day given to the entry in the test body, or the cases meant to match its date
// would fail.
const DateTime kDia = D(2008, 3, 10);
const DateTime kOutroDia = D(2008, 3, 15);

// Row names become test names, so they must be unique and hold only letters, digits or
// underscores. The first row breaks the identifier, reversal and sign rules together, and only kId
// is accepted. The last shows that a kind of 0 passes Validar, even on another day.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidarBaixa,
    ::testing::Values(
        Caso{"IdentificadorAntesDeTudo", BAIXA_PARCIAL, Variant(), "40", kId, FX_ERRO_BAIXA, 1,
             true, true, 0},
        Caso{"Estornado", BAIXA_TOTAL, kDia, "-100", kEstornado, FX_ERRO_BAIXA, 0, true},
        Caso{"Estorno", BAIXA_TOTAL, kDia, "-100", kEstornado, FX_ERRO_BAIXA, 0, false, true},
        Caso{"SinalTotal", BAIXA_TOTAL, kDia, "40", kSinal},
        Caso{"SinalParcial", BAIXA_PARCIAL, kDia, "40", kSinal},
        Caso{"SinalNaoRealizado", BAIXA_NAO_REALIZADO, kDia, "40", kSinal},
        Caso{"NaoRealizadoOutroDia", BAIXA_NAO_REALIZADO, D(2008, 3, 11), "-100",
             kDataNaoRealizado},
        Caso{"NaoRealizadoSemData", BAIXA_NAO_REALIZADO, Variant(), "-100", kDataNaoRealizado},
        Caso{"NaoRealizadoSemDataDeLancamentoNaDataZero", BAIXA_NAO_REALIZADO, Variant(), "-100",
             kDataNaoRealizado, FX_ERRO_BAIXA, 0, false, false, 7, true},
        Caso{"NaoRealizadoNaDataZero", BAIXA_NAO_REALIZADO, DateTime(), "-100", nullptr,
             FX_ERRO_BAIXA, 0, false, false, 7, true},
        Caso{"NaoRealizadoQualquerHoraDoDia", BAIXA_NAO_REALIZADO, D(2008, 3, 10, 23, 59, 59),
             "-100", nullptr},
        Caso{"NaoRealizadoDataEmTexto", BAIXA_NAO_REALIZADO, Variant("10/03/2008"), "-100",
             nullptr},
        Caso{"NaoRealizadoTextoQueNaoEData", BAIXA_NAO_REALIZADO, Variant("31/02/2008"), "-100",
             "Tipos incompatíveis.", 13},
        Caso{"NaoRealizadoOutroValor", BAIXA_NAO_REALIZADO, kDia, "-60", kValorNaoRealizado},
        Caso{"NaoRealizadoValorZero", BAIXA_NAO_REALIZADO, kDia, "0", kValorNaoRealizado},
        Caso{"TotalZero", BAIXA_TOTAL, kDia, "0", kZero},
        Caso{"ParcialZero", BAIXA_PARCIAL, kDia, "0", kZero},
        Caso{"TotalOutroValor", BAIXA_TOTAL, kDia, "-60", kTotalDiferente},
        Caso{"TotalDeTransferenciaComHora", BAIXA_TOTAL, D(2008, 3, 10, 0, 0, 1), "-100",
             kTransferenciaData, FX_ERRO_BAIXA, 2},
        Caso{"TotalDeTransferenciaOutroDia", BAIXA_TOTAL, kOutroDia, "-100", kTransferenciaData,
             FX_ERRO_BAIXA, 1},
        Caso{"TotalDeTransferenciaNoDia", BAIXA_TOTAL, kDia, "-100", nullptr, FX_ERRO_BAIXA, 1},
        Caso{"ParcialDeTransferencia", BAIXA_PARCIAL, kDia, "-60", kTransferenciaParcial,
             FX_ERRO_BAIXA, 1},
        Caso{"ParcialMaior", BAIXA_PARCIAL, kDia, "-100.01", kAmplitude},
        Caso{"ParcialIgual", BAIXA_PARCIAL, kDia, "-100", kParcialIgual},
        Caso{"ParcialDeUmCentavo", BAIXA_PARCIAL, kOutroDia, "-0.01", nullptr},
        // The settled amount is judged as it is stored, in hundredths.
        Caso{"ParcialQueArredondaAZero", BAIXA_PARCIAL, kDia, "-0.004", kZero},
        Caso{"ParcialDeSinalTrocadoQueArredondaAZero", BAIXA_PARCIAL, kDia, "0.0049", kZero},
        Caso{"TotalQueArredondaAZero", BAIXA_TOTAL, kDia, "-0.0049", kZero},
        Caso{"ParcialQueArredondaAoValor", BAIXA_PARCIAL, kDia, "-99.995", kParcialIgual},
        Caso{"ParcialQueArredondaAbaixoDoValor", BAIXA_PARCIAL, kDia, "-100.0049", kParcialIgual},
        Caso{"TotalQueArredondaAoValor", BAIXA_TOTAL, kDia, "-99.995", nullptr},
        Caso{"NaoRealizadoQueArredondaAoValor", BAIXA_NAO_REALIZADO, kDia, "-100.004", nullptr},
        Caso{"TotalSemData", BAIXA_TOTAL, Variant(), "-100", kSemData},
        Caso{"ParcialSemData", BAIXA_PARCIAL, Variant(), "-60", kSemData},
        Caso{"TotalDiaQueNaoExiste", BAIXA_TOTAL, Variant("31/02/2008"), "-100", kDataInvalida},
        Caso{"TotalTextoQualquer", BAIXA_TOTAL, Variant("amanhã"), "-100", kDataInvalida},
        Caso{"TotalNulo", BAIXA_TOTAL, Variant::null(), "-100", kDataInvalida},
        Caso{"TotalDataBrasileira", BAIXA_TOTAL, Variant("15/03/2008"), "-100", nullptr},
        Caso{"TotalDataIso", BAIXA_TOTAL, Variant("2008-03-15"), "-100", nullptr},
        Caso{"TipoForaDaEnumeracao", 0, kOutroDia, "-100", nullptr}),
    [](const auto& p) { return std::string(p.param.nome); });

// The identifier is filled in, so that check passes and the absent entry is what fails: an
// ordinary FluxoraError is expected, not a null access.
TEST(ValidarBaixaSemLancamento, RecusaSemAcessarOQueNaoExiste) {
  CBaixa b;
  b.IdLancamento(7);
  const FluxoraError f = refusalOf([&] { settlement::Validar(b); });
  EXPECT_EQ(f.numero(), 91);
  EXPECT_EQ(f.origem(), "");
}

}  // namespace
}  // namespace fluxora::testing
