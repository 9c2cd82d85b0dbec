// Automation operations of transfers, deletion and reversal.
#include "automacao/automation.h"

namespace fluxora::automacao {
namespace {

// The request as a CTransferencia, its properties written in interface order (each write makes
// its own checks).
CTransferencia transferenciaDe(const json::Value& req) {
  // Each property is a statement of its own, which fixes the order of reading and checking. When
  // several values are bad, the first in this sequence is reported. With CodContaOrigem given as a
  // number and Valor as "abc", the failure names CodContaOrigem.
  CTransferencia t;
  t.CodContaOrigem(textParam(req, "CodContaOrigem"));
  t.CodContaDestino(textParam(req, "CodContaDestino"));
  t.Valor(amountParam(req, "Valor"));
  // Read with dateParam, so a text that is no date is refused here with number 13, unlike the
  // settlement date, which is passed on as text. A missing date becomes the zero date.
  t.DataDaTransferencia(dateParam(req, "DataDaTransferencia"));
  t.HistoricoSaida(textParam(req, "HistoricoSaida"));
  t.HistoricoEntrada(textParam(req, "HistoricoEntrada"));
  t.DocumentoSaida(textParam(req, "DocumentoSaida"));
  t.DocumentoEntrada(textParam(req, "DocumentoEntrada"));
  return t;
}

// The eight keys match the reads in transferenciaDe; a property added there must be declared here
// too.
const RegisterOp kTransferir("FazerTransferenciaFX",
                             {{"CodContaOrigem", "text", "\"\""},
                              {"CodContaDestino", "text", "\"\""},
                              {"Valor", "amount", "0"},
                              {"DataDaTransferencia", "date", "zero date"},
                              {"HistoricoSaida", "text", "\"\""},
                              {"HistoricoEntrada", "text", "\"\""},
                              {"DocumentoSaida", "text", "\"\""},
                              {"DocumentoEntrada", "text", "\"\""}},
                             [](AutomationContext& ctx, const json::Value& req) {
                               json::Value r = json::Value::object();
                               json::Value& lancamentos =
                                   r.set("lancamentos", json::Value::array());
                               // The transfer runs once, before the first pass of the loop. If it
                               // throws, the partly built `r` is dropped and the response holds
                               // only the failure.
                               for (const CLancamento& e :
                                    ctx.fluxora.FazerTransferenciaFX(transferenciaDe(req)))
                                 lancamentos.push(entryJson(e));
                               return r;
                             });

// A missing IdLancamento or IdConcorrencia is not refused by the interface: both reach the facade
// as 0.
const RegisterOp kExcluir("ExcluirLancamentoFX",
                          {{"IdLancamento", "integer", "0"}, {"IdConcorrencia", "integer", "0"}},
                          [](AutomationContext& ctx, const json::Value& req) {
                            ctx.fluxora.ExcluirLancamentoFX(intParam(req, "IdLancamento"),
                                                            intParam(req, "IdConcorrencia"));
                            // An empty object means there is nothing to add, so success is
                            // answered as {"ok":true}.
                            return json::Value::object();
                          });

const RegisterOp kEstornar("EstornarLancamentoFX",
                           {{"HistoricoDoEstorno", "text", "\"\""},
                            {"IdLancamento", "integer", "0"},
                            {"IdConcorrencia", "integer", "0"}},
                           [](AutomationContext& ctx, const json::Value& req) {
                             // The facade takes the text first and then the two Ids. Both Ids are
                             // int32_t, so swapping them would still compile.
                             ctx.fluxora.EstornarLancamentoFX(textParam(req, "HistoricoDoEstorno"),
                                                              intParam(req, "IdLancamento"),
                                                              intParam(req, "IdConcorrencia"));
                             return json::Value::object();
                           });

}  // namespace
}  // namespace fluxora::automacao
