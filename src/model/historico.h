// The audit trail: one row of HistoricosDeLancamentos per change, in one of three forms. Each
// builder returns the insert statement; the operation runs it and checks it inserted one row.
#pragma once

#include <cstdint>
#include <string>

#include "fluxora/lancamento.h"
#include "frame/engine.h"

namespace fluxora::historico {

enum Acao : int32_t {
  kInclusao = 1,      // an entry is posted, or a half of a transfer is made
  kExclusao = 3,      // an entry is deleted
  kBaixa = 4,         // settled in full, or a transfer settled
  kNaoRealizado = 5,  // settled as not realised
  kEstorno = 6,       // reversed
  kBaixaParcial = 9,  // settled in part
};

// Posting form: the values the operation has just written for `e`, with the names of its
// master rows, drawn only from usable master rows (as the entry's own insert).
engine::Sql formaLancamento(const CLancamento& e);

// Full form: a copy of the stored row `id` joined to its account and type (required) and to its
// centre and partner (when present). `ajusteCents` is added to each balance the row has
// (centre and partner only when the row has them), 0 for an exact copy.
engine::Sql formaCompleta(int32_t id, Acao acao, int64_t ajusteCents = 0);

// Transfer form, copying the stored half `id`: joined to its account only, the type named
// "TRANSFERÊNCIA ENTRE CONTAS", no centre and no partner.
struct OpcoesTransferencia {
  int64_t ajusteCents = 0;             // added to SaldoConta, SaldoRecDesp and SaldoGlobal
  bool exigeContaNaoExcluida = false;  // draw it only while the account is not removed
};
engine::Sql formaTransferencia(int32_t id, Acao acao, const OpcoesTransferencia& opcoes = {});

// Transfer form from the values of a half just written (making a transfer), drawn from the
// usable row of its account. `historico` is the half's text as written: a transfer keeps its
// case, which the entry object's own write would turn to upper case.
engine::Sql formaTransferenciaNova(const CLancamento& metade, const std::string& historico);

}  // namespace fluxora::historico

namespace fluxora::mestres {

// "EXISTS (usable account) AND EXISTS (usable type) [AND usable centre] [AND usable partner]":
// a master row is usable when it is neither inactive nor removed (partners: not inactive).
// A centre is checked when `centro` is not empty, a partner when `parceiro` is not 0.
engine::Sql utilizaveis(const std::string& conta, const std::string& recDesp,
                        const std::string& centro, int32_t parceiro);
// The usable account alone (transfers).
engine::Sql contaUtilizavel(const std::string& conta);

// The join of the master row of `tabela` (alias `alias`) that the code column `codigo` names,
// for its name: the row of the code that is not removed (`excluido` 0), else the last one
// removed. One row, though the table may hold a code removed and created again.
std::string juncaoDoCodigo(const char* tabela, const char* alias, const char* excluido,
                           const char* codigo);

}  // namespace fluxora::mestres
