// Automation operations of the connection and of posting.
#include "automacao/automation.h"

namespace fluxora::automacao {
namespace {

// A namespace-scope constant: its constructor receives the operation's name, its parameter
// descriptions and its handler without any call from elsewhere. The third text of a parameter only
// describes its default; the handler decides the value used.
const RegisterOp kInicializar("InicializarFX",
                              {{"IdUsuario", "text", "\"\""}, {"SenhaUsuario", "text", "\"\""}},
                              [](AutomationContext& ctx, const json::Value& req) {
                                // The database path comes from the context; the request supplies
                                // just the user and the password.
                                ctx.fluxora.InicializarFX(ctx.databasePath,
                                                          textParam(req, "IdUsuario"),
                                                          textParam(req, "SenhaUsuario"));
                                // With nothing added here, a successful login is answered by
                                // exactly {"ok":true}, which bench/automacao.cpp compares as a
                                // whole string.
                                return json::Value::object();
                              });

const RegisterOp kAbrirRecordset("AbrirRecordsetFX",
                                 {{"SQL", "text", "\"\""}, {"Tipo", "integer", "4 (snapshot)"}},
                                 [](AutomationContext& ctx, const json::Value& req) {
                                   // An absent Tipo and an explicit null both select a snapshot.
                                   // The default described above as 4 must stay in step with
                                   // dbOpenSnapshot.
                                   const json::Value* tipo = req.find("Tipo");
                                   const int32_t t = tipo && !tipo->isNull() ? intParam(req, "Tipo")
                                                                             : dbOpenSnapshot;
                                   return recordsetJson(
                                       ctx.fluxora.AbrirRecordsetFX(textParam(req, "SQL"), t));
                                 });

const RegisterOp kLancar("FazerLancamentoFX",
                         {{"DataPrevisao", "date", "zero date"},
                          {"DataReferencia", "date", "zero date"},
                          {"Valor", "amount", "0"},
                          {"Historico", "text", "\"\""},
                          {"CodConta", "text", "\"\""},
                          {"CodRecDesp", "text", "\"\""},
                          {"CodCentroDeCusto", "text", "\"\" (no centre)"},
                          {"IdParceiroComl", "integer", "0 (no partner)"},
                          {"Documento", "text", "\"\""}},
                         [](AutomationContext& ctx, const json::Value& req) {
                           // The arguments are positional, and neighbours share a type (two dates,
                           // four texts in a row), so a swapped pair would still compile.
                           const CLancamento e = ctx.fluxora.FazerLancamentoFX(
                               dateParam(req, "DataPrevisao"), dateParam(req, "DataReferencia"),
                               amountParam(req, "Valor"), textParam(req, "Historico"),
                               textParam(req, "CodConta"), textParam(req, "CodRecDesp"),
                               textParam(req, "CodCentroDeCusto"), intParam(req, "IdParceiroComl"),
                               textParam(req, "Documento"));
                           json::Value r = json::Value::object();
                           // The entry is nested under "lancamento"; the benchmark reads the new
                           // Id from there to take the posting out again.
                           r.set("lancamento", storedEntryJson(e));
                           return r;
                         });

}  // namespace
}  // namespace fluxora::automacao
