// The settlement operations behind the dispatcher, and what they share: the gated update of the
// settled entry's row and their messages. Each operation reads the request's Lancamento, changes
// the database in one transaction and, after the commit, leaves the entry matching its row.
#pragma once

#include <cstdint>

#include "fluxora/baixa.h"
#include "frame/engine.h"

namespace fluxora::settlement {

void BaixarNaoRealizado(CBaixa& baixa);    // source "em Fluxora.BaixarNaoRealizado"
void BaixarTotal(CBaixa& baixa);           // source "em Fluxora.BaixarTotal"
void BaixarParcial(CBaixa& baixa);         // source "em Fluxora.BaixarParcial"
void BaixaDeTransferencia(CBaixa& baixa);  // source "em Fluxora_BaixaDeTransferencia"

// A row's five running balances, in hundredths.
struct SaldosDaLinha {
  int64_t conta = 0, recDesp = 0, centro = 0, parceiro = 0, global = 0;

  bool operator==(const SaldosDaLinha& o) const {
    return conta == o.conta && recDesp == o.recDesp && centro == o.centro &&
           parceiro == o.parceiro && global == o.global;
  }
};

// The query of the five balances the row of entry `id` holds (inside the operation's
// transaction, after its writes: what the settled entry returns to the host), and its result.
engine::Sql selecaoDosSaldosDaLinha(int32_t id);
SaldosDaLinha saldosDaLinha(const engine::ResultSet& rs);
// Gives `e` the balances `s`.
void tomarSaldos(CLancamento& e, const SaldosDaLinha& s);

// What the update of the settled entry's row writes besides Realizado, the raised
// IdConcorrencia and the logged-in user.
struct ColunasDaLinha {
  bool dados = false;            // Data (date alone), Valor, DataId, codes, Documento, Historico
  bool centroEParceiro = false;  // CodCentroCusto and IdParceiroComl (null when none)
  const SaldosDaLinha* saldos = nullptr;
};

// The update of `e`'s row, taking effect only while the row still carries e's IdConcorrencia
// and e's account, type, centre and partner are usable.
engine::Sql atualizacaoDaLinha(const CLancamento& e, const char* realizado,
                               const ColunasDaLinha& colunas);

namespace msg {
inline const char* const kNaoFoiPossivelBaixar = "Não foi possível baixar o lançamento.";
inline const char* const kErroHistoricoDaBaixa = "Erro na gravação de histórico da baixa.";
inline const char* const kNaoFoiBaixado = "O lançamento não foi baixado.";
}  // namespace msg

}  // namespace fluxora::settlement
