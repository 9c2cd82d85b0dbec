// The stored statement lines and what each settled: the reconciliation's reads and gated writes
// of LinhasDeExtrato and ConciliacoesDeExtrato, each statement next to its operation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/conciliacao.h"
#include "frame/engine.h"

namespace fluxora::conciliacao {

// Situacao of a stored line.
constexpr const char* kPendente = "P";
constexpr const char* kConciliada = "C";
constexpr const char* kIgnorada = "I";

// The part an entry took in a line's reconciliation (ConciliacoesDeExtrato.Papel).
constexpr const char* kBaixadoTotal = "T";    // a forecast settled in full
constexpr const char* kBaixadoParcial = "P";  // a forecast settled in part (its rest posted again)
constexpr const char* kTarifa = "F";          // a fee posted and settled
constexpr const char* kCriado = "C";          // an entry posted and settled for the line

struct Linha {
  int32_t id = 0, idExtrato = 0, idConcorrencia = 0;
  std::string conta, idBanco, descricao, memo, documento, referencia, impressao, situacao;
  DateTime data;
  Currency valor;
};

// The line's Situacao as hosts read it: "pendente", "conciliada", "ignorada".
std::string nomeDaSituacao(const std::string& situacao);

// The filter's lines by day and Id (every account's when `CodConta` is empty).
std::vector<Linha> lerLinhas(engine::Connection& db, const FiltroDoExtrato& f);
std::optional<Linha> lerLinha(engine::Connection& db, int32_t id);
// The entries each of the lines settled or posted, by line, in the order they were linked.
std::map<int32_t, std::vector<int32_t>> lancamentosDasLinhas(engine::Connection& db,
                                                             const std::vector<Linha>& linhas);

// The line's new state, gated on the version `idConcorrencia` and the state `de`: raises
// FX_ERRO_CONCILIACAO when another workstation changed it meanwhile (or it is no longer `de`).
void mudarSituacao(engine::Connection& db, int32_t id, int32_t idConcorrencia, const char* de,
                   const char* para);

// Records that the line settled (or posted) the entry `idLancamento` as `papel`, for `valor`;
// `idRestante` the forecast posted again for the rest of a partial settlement (0: none). The
// engine refuses an entry already linked to a line.
void vincular(engine::Connection& db, int32_t idLinha, int32_t idLancamento, const char* papel,
              Currency valor, int32_t idRestante = 0);

// The account `codigo` as its master row spells it; refused (FX_ERRO_CONCILIACAO) when it is not
// registered, or with `ativa` when it is inactive.
std::string contaDoCadastro(engine::Connection& db, const std::string& codigo, bool ativa);

// The next free key of a table the reconciliation numbers itself (inside the writer's
// transaction, where no other workstation writes).
int32_t proximaChave(engine::Connection& db, const char* tabela);

}  // namespace fluxora::conciliacao
