// CBaixa: a request to settle one forecast entry, and TIPO_BAIXA, the kinds of settlement.
#pragma once

#include <cstdint>
#include <memory>

#include "fluxora/currency.h"
#include "fluxora/lancamento.h"
#include "fluxora/variant.h"

namespace fluxora {

namespace settlement {
struct CBaixaInterno;
}

enum TIPO_BAIXA : int32_t {
  BAIXA_TOTAL = 1,
  BAIXA_PARCIAL = 2,
  BAIXA_NAO_REALIZADO = 3,
};

// A request to settle an entry: the five public properties are plain stores, which the
// settlement checks when it is asked for (BaixarLancamentoFX).
class CBaixa {
 public:
  CBaixa() = default;

  int32_t TipoBaixa() const { return tipoBaixa_; }
  void TipoBaixa(int32_t v) { tipoBaixa_ = v; }
  void DataRealizacao(const Variant& v) { dataRealizacao_ = v; }
  const Variant& DataRealizacao() const { return dataRealizacao_; }
  void ValorBaixado(Currency v) { valorBaixado_ = v; }
  Currency ValorBaixado() const { return valorBaixado_; }
  int32_t IdLancamento() const { return idLancamento_; }
  void IdLancamento(int32_t v) { idLancamento_ = v; }
  int32_t IdConcorrencia() const { return idConcorrencia_; }
  void IdConcorrencia(int32_t v) { idConcorrencia_ = v; }

 private:
  friend struct settlement::CBaixaInterno;  // the entry it is attached to, and its validation

  int32_t tipoBaixa_ = 0;
  Variant dataRealizacao_;
  Currency valorBaixado_;
  int32_t idLancamento_ = 0;
  int32_t idConcorrencia_ = 0;
  std::shared_ptr<CLancamento> lancamento_;
};

}  // namespace fluxora
