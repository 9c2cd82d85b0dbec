// The transfer request: its text writes and Validar.
#include <gtest/gtest.h>

#include "fluxora/transferencia.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using Escrita = void (CTransferencia::*)(const std::string&);
using Leitura = const std::string& (CTransferencia::*)() const;

// A text property as its pair of overloaded members. The two aliases above have different
// signatures, and these pick the writing or the reading overload when the table takes the member's
// address. `limite` counts characters.
struct Propriedade {
  const char* nome;
  Escrita escrever;
  Leitura ler;
  size_t limite;
  const char* mensagem;
  const char* origem;
};
void PrintTo(const Propriedade& caso, std::ostream* os) {
  *os << caso.nome;
}

// The sources must match to the letter: the two document properties join class and member with an
// underscore, the others with a dot.
const Propriedade kTextos[] = {
    {"CodContaOrigem", &CTransferencia::CodContaOrigem, &CTransferencia::CodContaOrigem, 31,
     "Código de conta não pode ter mais do que 31 caracteres.", "em CTransferencia.CodContaOrigem"},
    {"CodContaDestino", &CTransferencia::CodContaDestino, &CTransferencia::CodContaDestino, 31,
     "Código de conta não pode ter mais do que 31 caracteres.",
     "em CTransferencia.CodContaDestino"},
    {"HistoricoSaida", &CTransferencia::HistoricoSaida, &CTransferencia::HistoricoSaida, 50,
     "Histórico não deve ter mais do que 50 caracteres.", "em CTransferencia.HistoricoSaida"},
    {"HistoricoEntrada", &CTransferencia::HistoricoEntrada, &CTransferencia::HistoricoEntrada, 50,
     "Histórico não deve ter mais do que 50 caracteres.", "em CTransferencia.HistoricoEntrada"},
    {"DocumentoSaida", &CTransferencia::DocumentoSaida, &CTransferencia::DocumentoSaida, 15,
     "Documento não deve ter mais do que 15 caracteres.", "em CTransferencia_DocumentoSaida"},
    {"DocumentoEntrada", &CTransferencia::DocumentoEntrada, &CTransferencia::DocumentoEntrada, 15,
     "Documento não deve ter mais do que 15 caracteres.", "em CTransferencia_DocumentoEntrada"},
};

class TextoDaTransferencia : public ::testing::TestWithParam<Propriedade> {};

// The steps share one object, so each write also shows that it replaces what the previous one
// left, except the refused one, which must leave the value alone.
TEST_P(TextoDaTransferencia, TrimsKeepsTheLimitAndRefusesOneMoreKeepingTheOldValue) {
  const Propriedade& p = GetParam();
  CTransferencia t;
  (t.*p.escrever)("  ação  ");
  EXPECT_EQ((t.*p.ler)(), "ação");  // trimmed, case kept

  // One character short of the limit, to leave room for the "ç". With a limit of 31 this makes 31
  // characters but 32 bytes in UTF-8, so a limit counted in bytes would refuse it.
  const std::string noLimite(p.limite - 1, 'x');
  (t.*p.escrever)("ç" + noLimite);  // counted in characters, not bytes
  EXPECT_EQ((t.*p.ler)(), "ç" + noLimite);

  esperarFalha(falha([&] { (t.*p.escrever)(std::string(p.limite + 1, 'y')); }),
               FX_ERRO_TRANSFERENCIA, p.mensagem, p.origem);
  // The refused text is neither stored nor cut to fit.
  EXPECT_EQ((t.*p.ler)(), "ç" + noLimite);

  // Surrounding blanks do not count.
  const std::string cercado =
      std::string(6, ' ') + std::string(p.limite - 2, 'z') + std::string(6, ' ');
  (t.*p.escrever)(cercado);
  // With a limit of 15 the text given has 6 + 13 + 6 = 25 characters and is accepted, because the
  // 13 left after trimming are what is measured.
  EXPECT_EQ((t.*p.ler)(), std::string(p.limite - 2, 'z'));
  (t.*p.escrever)("      ");
  // A text of blanks alone is no error here; it empties the property, and it is Validar that
  // refuses an empty code or history.
  EXPECT_EQ((t.*p.ler)(), "");
}

INSTANTIATE_TEST_SUITE_P(Propriedades, TextoDaTransferencia, ::testing::ValuesIn(kTextos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// A new request is empty but not valid: its zero amount and zero date are both values that Validar
// refuses.
TEST(PedidoDeTransferencia, StartsEmptyWithZeroAmountAndTheZeroDate) {
  const CTransferencia t;
  EXPECT_EQ(t.CodContaOrigem(), "");
  EXPECT_EQ(t.CodContaDestino(), "");
  EXPECT_TRUE(t.Valor().isZero());
  EXPECT_TRUE(t.DataDaTransferencia().isZero());
  EXPECT_EQ(t.HistoricoSaida(), "");
  EXPECT_EQ(t.DocumentoEntrada(), "");
}

// 48 characters and 12 blanks make 60, above the limit of 50, yet only the 48 are measured and
// kept.
TEST(PedidoDeTransferencia, ASixtyCharacterHistoryWithTwelveBlanksAroundIsAccepted) {
  CTransferencia t;
  const std::string miolo(48, 'h');
  t.HistoricoSaida("      " + miolo + "      ");
  EXPECT_EQ(t.HistoricoSaida(), miolo);
}

// One change to a complete request and the outcome expected of Validar.
struct CasoDeValidacao {
  const char* nome;
  std::function<void(CTransferencia&)> mudar;
  const char* mensagem;  // nullptr: passes
};
void PrintTo(const CasoDeValidacao& caso, std::ostream* os) {
  *os << caso.nome;
}

// Passes validation as it stands, so a case's refusal is due to its own change. The documents are
// empty because they are optional.
CTransferencia completa() {
  return transferencia("1.01", "1.02", "100.00", D(2008, 3, 5), "Saída", "", "");
}

// The amount is judged as it would be stored, with two decimals: -0.0049 becomes 0.00 and is
// refused, 0.005 becomes 0.01 and passes. A time without a date still falls on the zero date,
// 1899-12-30, and is refused, while the next day, 1899-12-31, is an ordinary date.
const CasoDeValidacao kValidacoes[] = {
    {"Completa", [](CTransferencia&) {}, nullptr},
    {"ValorNuncaAtribuido", [](CTransferencia& t) { t.Valor(Currency()); },
     "Valor de transferência não pode ser zero."},
    {"ValorQueSeGravaComoZero", [](CTransferencia& t) { t.Valor(M("-0.0049")); },
     "Valor de transferência não pode ser zero."},
    {"ValorQueSeGravaComoUmCentavo", [](CTransferencia& t) { t.Valor(M("0.005")); }, nullptr},
    {"ValorZeroEHistoricosVazios",
     [](CTransferencia& t) {
       // Three faults at once: the amount is reported, so it is checked before the histories.
       t.Valor(Currency());
       t.HistoricoSaida("");
       t.HistoricoEntrada("");
     },
     "Valor de transferência não pode ser zero."},
    {"ValorNegativo", [](CTransferencia& t) { t.Valor(M("-100.00")); }, nullptr},
    {"DataNuncaAtribuida", [](CTransferencia& t) { t.DataDaTransferencia(DateTime()); },
     "Data de transferência inválida."},
    {"HoraSemData",
     [](CTransferencia& t) { t.DataDaTransferencia(DateTime::fromSeconds(12 * 3600)); },
     "Data de transferência inválida."},
    {"PrimeiroDiaDoCalendario", [](CTransferencia& t) { t.DataDaTransferencia(D(100, 1, 1)); },
     nullptr},
    {"UltimoDiaDoCalendario", [](CTransferencia& t) { t.DataDaTransferencia(D(9999, 12, 31)); },
     nullptr},
    {"Antes1932", [](CTransferencia& t) { t.DataDaTransferencia(D(1931, 12, 31)); }, nullptr},
    {"Depois2028", [](CTransferencia& t) { t.DataDaTransferencia(D(2029, 1, 1)); }, nullptr},
    {"DiaSeguinteAoDaDataZero", [](CTransferencia& t) { t.DataDaTransferencia(D(1899, 12, 31)); },
     nullptr},
    {"DataComHora", [](CTransferencia& t) { t.DataDaTransferencia(D(2008, 3, 5, 14, 30, 5)); },
     nullptr},
    {"HistoricoDeSaidaEmBranco", [](CTransferencia& t) { t.HistoricoSaida("    "); },
     "Informar histórico de saída."},
    {"HistoricoDeEntradaVazio", [](CTransferencia& t) { t.HistoricoEntrada(""); },
     "Informar histórico de entrada."},
    {"SemOrigem", [](CTransferencia& t) { t.CodContaOrigem(""); },
     "Informar código da conta de orígem."},
    {"SemDestino", [](CTransferencia& t) { t.CodContaDestino("  "); },
     "Informar código da conta de destino."},
    {"SemOrigemNemDestino",
     [](CTransferencia& t) {
       // With both codes missing, the origin is the one reported.
       t.CodContaOrigem("");
       t.CodContaDestino("");
     },
     "Informar código da conta de orígem."},
    {"OrigemIgualAoDestino", [](CTransferencia& t) { t.CodContaDestino("1.01"); }, nullptr},
    {"SemDocumentos",
     [](CTransferencia& t) {
       t.DocumentoSaida("");
       t.DocumentoEntrada("");
     },
     nullptr},
};

class ValidacaoDaTransferencia : public ::testing::TestWithParam<CasoDeValidacao> {};

// Validar stops at its first failing check and raises an error instead of returning false. The
// source stays empty because the caller, such as FazerTransferenciaFX, supplies its own.
TEST_P(ValidacaoDaTransferencia, ReportsOnlyTheFirstFailingCheckWithAnEmptySource) {
  CTransferencia t = completa();
  GetParam().mudar(t);
  // A case without a message must pass, and then there is no error to examine.
  if (!GetParam().mensagem) {
    EXPECT_TRUE(t.Validar());
    return;
  }
  esperarFalha(falha([&] { t.Validar(); }), FX_ERRO_TRANSFERENCIA, GetParam().mensagem, "");
}

INSTANTIATE_TEST_SUITE_P(Casos, ValidacaoDaTransferencia, ::testing::ValuesIn(kValidacoes),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
}  // namespace fluxora::testing
