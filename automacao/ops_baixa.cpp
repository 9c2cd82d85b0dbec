// Automation operation of settlement: the request's keys are the CBaixa property names.
#include "automacao/automation.h"

namespace fluxora::automacao {
namespace {

// The parameter list and the reads in the handler must name the same keys: reading an undeclared
// one fails with number 51.
const RegisterOp kBaixar("BaixarLancamentoFX",
                         {{"TipoBaixa", "integer", "0"},
                          {"DataRealizacao", "date or text", "empty"},
                          {"ValorBaixado", "amount", "0"},
                          {"IdLancamento", "integer", "0"},
                          {"IdConcorrencia", "integer", "0"}},
                         [](AutomationContext& ctx, const json::Value& req) {
                           CBaixa b;
                           b.TipoBaixa(intParam(req, "TipoBaixa"));
                           // Read as a Variant, so a missing date arrives empty and a text that is
                           // no date is passed on as it is.
                           b.DataRealizacao(variantParam(req, "DataRealizacao"));
                           b.ValorBaixado(amountParam(req, "ValorBaixado"));
                           b.IdLancamento(intParam(req, "IdLancamento"));
                           b.IdConcorrencia(intParam(req, "IdConcorrencia"));
                           json::Value r = json::Value::object();
                           // By now every parameter has been read, so a value of the wrong type is
                           // refused before settlement starts. The entry is written from the
                           // returned object, without reading its row again.
                           r.set("lancamento", entryJson(*ctx.fluxora.BaixarLancamentoFX(b)));
                           return r;
                         });

}  // namespace
}  // namespace fluxora::automacao
