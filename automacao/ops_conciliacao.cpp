// Automation operations of the bank reconciliation: the statement's lines with their
// proposals, what is certain applied, a decision on one line, and the bank's balance beside the
// ledger's. A statement is imported with `fluxora extrato` (a file of the workstation), not
// through the contract, which the web face serves too.
#include "automacao/automation.h"
#include "automacao/conciliacao_saida.h"

namespace fluxora::automacao {
namespace {

// Must agree with the "7" that kFiltro declares as the default of Dias, since that text is only
// descriptive and no reader applies it.
constexpr int32_t kDiasPadrao = 7;

FiltroDoExtrato filtroDe(const json::Value& req) {
  FiltroDoExtrato f;
  f.CodConta = textParam(req, "CodConta");
  f.De = dateParam(req, "De");
  f.Ate = dateParam(req, "Ate");
  const json::Value* dias = req.find("Dias");
  // intParam gives 0 for a missing key, which would hide the default of 7, so presence is checked
  // first. A missing or null Dias gives 7, while an explicit 0 stays 0.
  f.Dias = dias && !dias->isNull() ? intParam(req, "Dias") : kDiasPadrao;
  return f;
}

std::vector<int32_t> idsParam(const json::Value& req, const char* key) {
  const std::string t = textParam(req, key);
  // An absent or empty list is valid here and gives no Ids; lerIds would refuse the empty text.
  if (t.empty()) return {};
  const auto ids = lerIds(t);
  if (!ids)
    throw RequestError{std::string("Tipos incompatíveis: parâmetro '") + key +
                       "' inválido, esperava Ids de lançamentos separados por vírgulas (12,13)."};
  return *ids;
}

// Reads exactly the keys of kNovoLancamento. An operation that calls this must include that list
// in its declaration, or the first undeclared read fails.
LancamentoDaLinha lancamentoDe(const json::Value& req) {
  LancamentoDaLinha l;
  l.CodRecDesp = textParam(req, "CodRecDesp");
  l.Historico = textParam(req, "Historico");
  l.CodCentroDeCusto = textParam(req, "CodCentroDeCusto");
  l.IdParceiroComl = intParam(req, "IdParceiroComl");
  return l;
}

// Shared response of the operations on one line: the line as the call returned it, including its
// "versao", under the key "linha".
json::Value comLinha(const LinhaDoExtrato& l) {
  json::Value r = json::Value::object();
  r.set("linha", linhaJson(l));
  return r;
}

// The operations below copy this list while they are being initialized. Objects of one source file
// are initialized from top to bottom, so it must stay above them, as must kNovoLancamento.
const std::vector<OpParam> kFiltro = {{"CodConta", "text", "\"\""},
                                      {"De", "date", "zero date (no bound)"},
                                      {"Ate", "date", "zero date (no bound)"},
                                      {"Dias", "integer", "7"}};

// The filter's parameters come first, then the operation's own; AplicarConciliacaoFX therefore
// lists CodConta, De, Ate, Dias, Simular.
std::vector<OpParam> comFiltro(std::vector<OpParam> mais) {
  std::vector<OpParam> p = kFiltro;
  p.insert(p.end(), mais.begin(), mais.end());
  return p;
}

const OpParam kIdLinha{"IdLinha", "integer", "0"};
const OpParam kVersaoDaLinha{"IdConcorrencia", "integer", "0"};
const std::vector<OpParam> kNovoLancamento = {{"CodRecDesp", "text", "\"\""},
                                              {"Historico", "text", "\"\" (the line's)"},
                                              {"CodCentroDeCusto", "text", "\"\" (no centre)"},
                                              {"IdParceiroComl", "integer", "0 (no partner)"}};

// Puts IdLinha and IdConcorrencia in front, then `antes`, then `depois`. For ConciliarComTarifaFX
// that gives IdLinha, IdConcorrencia, Lancamentos, CodRecDesp, Historico, CodCentroDeCusto,
// IdParceiroComl. The order shows in declaredOps() and in the message about an unknown key.
std::vector<OpParam> daLinha(std::vector<OpParam> antes, const std::vector<OpParam>& depois) {
  antes.insert(antes.begin(), {kIdLinha, kVersaoDaLinha});
  antes.insert(antes.end(), depois.begin(), depois.end());
  return antes;
}

// The declared parameters are just those filtroDe reads, so a new filter key has to be added in
// both places.
const RegisterOp kLinhas("LinhasDoExtratoFX", kFiltro,
                         [](AutomationContext&, const json::Value& req) {
                           json::Value r = json::Value::object();
                           r.set("linhas",
                                 linhasJson(CConciliacao::LinhasDoExtrato(filtroDe(req))));
                           return r;
                         });

const RegisterOp kAplicar("AplicarConciliacaoFX", comFiltro({{"Simular", "integer", "0"}}),
                          [](AutomationContext& ctx, const json::Value& req) {
                            // The result is returned unwrapped, so "aplicadas", "recusadas",
                            // "pendentes" and "saldo" sit beside "ok". Any non-zero Simular counts
                            // as true, including negative values.
                            return aplicacaoJson(
                                CConciliacao(ctx.fluxora)
                                    .AplicarConciliacao(filtroDe(req),
                                                        intParam(req, "Simular") != 0));
                          });

const RegisterOp kConciliar(
    "ConciliarLinhaFX", daLinha({{"Lancamentos", "text", "\"\""}, {"Parcial", "integer", "0"}}, {}),
    [](AutomationContext& ctx, const json::Value& req) {
      // All parameters are read before ConciliarLinha is entered, so a malformed one stops the
      // request there. C++ does not fix the order in which arguments are evaluated, so with two
      // bad values either may be the one reported.
      return comLinha(CConciliacao(ctx.fluxora)
                          .ConciliarLinha(intParam(req, "IdLinha"), intParam(req, "IdConcorrencia"),
                                          idsParam(req, "Lancamentos"),
                                          intParam(req, "Parcial") != 0));
    });

// Combines both groups of parameters: the existing entries in Lancamentos and, through
// lancamentoDe, the fields of a new one.
const RegisterOp kTarifa("ConciliarComTarifaFX",
                         daLinha({{"Lancamentos", "text", "\"\""}}, kNovoLancamento),
                         [](AutomationContext& ctx, const json::Value& req) {
                           return comLinha(CConciliacao(ctx.fluxora)
                                               .ConciliarComTarifa(intParam(req, "IdLinha"),
                                                                   intParam(req, "IdConcorrencia"),
                                                                   idsParam(req, "Lancamentos"),
                                                                   lancamentoDe(req)));
                         });

// Takes no Lancamentos, so a request that sends that key is refused as having an unknown
// parameter.
const RegisterOp kCriar("CriarLancamentoDaLinhaFX", daLinha({}, kNovoLancamento),
                        [](AutomationContext& ctx, const json::Value& req) {
                          return comLinha(CConciliacao(ctx.fluxora)
                                              .CriarLancamento(intParam(req, "IdLinha"),
                                                               intParam(req, "IdConcorrencia"),
                                                               lancamentoDe(req)));
                        });

// Needs only the two parameters that daLinha adds by itself.
const RegisterOp kIgnorar("IgnorarLinhaFX", daLinha({}, {}),
                          [](AutomationContext& ctx, const json::Value& req) {
                            return comLinha(CConciliacao(ctx.fluxora)
                                                .IgnorarLinha(intParam(req, "IdLinha"),
                                                              intParam(req, "IdConcorrencia")));
                          });

const RegisterOp kSaldo("ConferirSaldoFX", {{"CodConta", "text", "\"\""}},
                        [](AutomationContext&, const json::Value& req) {
                          json::Value r = json::Value::object();
                          // An account without a known balance is still a success: the response
                          // has "ok" true and "saldo" null.
                          r.set("saldo",
                                saldoJson(CConciliacao::ConferirSaldo(textParam(req, "CodConta"))));
                          return r;
                        });

}  // namespace
}  // namespace fluxora::automacao
