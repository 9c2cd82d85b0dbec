// The bank reconciliation as the tool, the automation interface and the web face write it: the
// JSON of an import, of a line with its proposals, of a run that applied what was certain and
// of the bank's balance beside the ledger's, and the tables for people.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "comum/json.h"
#include "fluxora/conciliacao.h"

namespace fluxora::automacao {

// {"novas", "repetidas", "avisos", "saldo_extrato", "data_saldo"}.
json::Value extratoJson(const ResultadoDoExtrato& r);
// {"linha", "data", "valor", "descricao", "situacao", "lancamentos", "sugestoes": [{"lancamentos",
// "tipo", "pontos", "motivo"}]}, with "documento" and "versao" (its IdConcorrencia) besides.
json::Value linhaJson(const LinhaDoExtrato& l);
json::Value linhasJson(const std::vector<LinhaDoExtrato>& ls);
// {"aplicadas": [{"linha", "tipo", "lancamentos"}], "recusadas": [{"linha", "motivo"}],
// "pendentes", "saldo": saldoJson}.
json::Value aplicacaoJson(const ResultadoDaAplicacao& r);
// {"data_saldo", "saldo_banco", "saldo_realizado", "diferenca"}, or null without a balance.
json::Value saldoJson(const ConferenciaDoSaldo& c);

// Entry Ids written as "12,13" (blanks aside); nullopt for anything else.
std::optional<std::vector<int32_t>> lerIds(const std::string& texto);
// "12, 13".
std::string listaDeIds(const std::vector<int32_t>& ids);

// For people: the lines, each with its proposals on the rows below it.
void escreverLinhas(std::FILE* out, const std::vector<LinhaDoExtrato>& ls);
// The bank's balance beside the account's realised balance and the difference.
void escreverConferencia(std::FILE* out, const std::string& conta, const ConferenciaDoSaldo& c);

}  // namespace fluxora::automacao
