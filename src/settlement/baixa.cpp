#include "fluxora/baixa.h"

#include "frame/raise.h"
#include "ledger/reescrita.h"
#include "settlement/pedido.h"

namespace fluxora {

namespace {

// The platform's error for a request whose entry was never attached.
constexpr int32_t kObjetoNaoDefinido = 91;
const char* const kMensagemObjetoNaoDefinido =
    "A variável do objeto ou a variável do bloco With não foi definida.";

// The request's date and the entry's date are the same moment (time of day included); a date
// that does not read as one differs from every entry date.
bool mesmoInstante(const Variant& realizacao, const Variant& data) {
  const std::optional<DateTime> r = realizacao.isEmpty() ? DateTime() : realizacao.toDate();
  return r && *r == ledger::dataDoLancamento(data);
}

void exigir(bool condicao, const char* mensagem) {
  if (!condicao) RaiseError(FX_ERRO_BAIXA, mensagem);
}

// An empty date counts as a day far from any entry's date, the zero date's included.
void validarNaoRealizado(const CLancamento& e, const Variant& realizacao, Currency b) {
  exigir(!realizacao.isEmpty() && ledger::diasEntre(e.Data(), realizacao) == 0,
         "Não é permitido alterar a data de lançamento ao baixá-lo como não-realizado.");
  exigir(b == e.Valor(),
         "Não é permitido alterar o valor de lançamento ao baixá-lo como não-realizado.");
}

void validarRealizado(const CLancamento& e, int32_t tipo, const Variant& realizacao, Currency b) {
  const Currency v = e.Valor();
  const bool transferencia = e.Transferencia() != 0;
  exigir(!b.isZero(), "Valor baixado não pode ser igual a zero.");
  if (tipo == BAIXA_TOTAL) {
    exigir(b == v,
           "Foi informada baixa total e um valor baixado diferente do valor do lançamento "
           "baixado.");
    exigir(!transferencia || mesmoInstante(realizacao, e.Data()),
           "Lançamento que é parte de uma transferência não pode ser baixado com data diferente "
           "da original.");
  }
  if (tipo == BAIXA_PARCIAL) {
    exigir(!transferencia, "Lancamento parte de uma transferência não pode receber baixa parcial.");
    exigir(b.abs() <= v.abs(),
           "Amplitude do valor baixado não pode ser maior que a do valor original do lançamento.");
    exigir(b != v,
           "Informada baixa parcial, mas valor baixado é igual ao valor original do lançamento.");
  }
  exigir(!realizacao.isEmpty(), "Faltando informar data de realização da previsão para a baixa.");
  exigir(realizacao.toDate().has_value(), "Data de realização da previsão baixada é inválida.");
}

}  // namespace

bool settlement::CBaixaInterno::Validar(const CBaixa& b) {
  try {
    exigir(b.idLancamento_ != 0, "Faltando informar o identificador do lançamento a ser baixado.");
    if (!b.lancamento_) throw FluxoraError(kObjetoNaoDefinido, kMensagemObjetoNaoDefinido);
    const CLancamento& e = *b.lancamento_;
    exigir(!e.Estornado() && !e.Estorno(),
           "Lançamentos estornados ou que sejam estorno de outro não podem ser baixados.");
    // The settled amount is judged as it is stored, in hundredths (the entry's own amount
    // already is): -0.004 is the zero amount it becomes, -99.996 the whole of -100.00.
    const Currency baixado = b.valorBaixado_.roundedToCents();
    exigir(baixado.isZero() || baixado.sign() != -e.Valor().sign(),
           "Valor baixado não pode ser de sinal diferente do valor do lançamento.");
    if (b.tipoBaixa_ == BAIXA_NAO_REALIZADO)
      validarNaoRealizado(e, b.dataRealizacao_, baixado);
    else
      validarRealizado(e, b.tipoBaixa_, b.dataRealizacao_, baixado);
    return true;
  } catch (const FluxoraError& e) {
    // The dispatcher names itself as the source.
    throw FluxoraError(e.numero(), e.descricao(), {}, e.classe());
  } catch (...) {
    rethrowStamped("");
  }
}

}  // namespace fluxora
