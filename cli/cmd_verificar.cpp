// `fluxora verificar DB`: recomputes every balance from scratch and lists the rows that differ.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "json.h"
#include "ledger/verificacao.h"

namespace fluxora::cli {
namespace {

int verificar(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"json"});
  if (o.positional.size() != 1) {
    std::fprintf(stderr, "Uso: fluxora verificar BANCO [--json]\n");
    return 2;
  }
  auto db = openForMaintenance(o.positional[0]);
  const ledger::ResultadoVerificacao r = ledger::verificarSaldos(*db);
  if (o.has("json")) {
    json::Value out = json::Value::object();
    out.set("linhas", json::Value::number(r.linhas));
    out.set("linhasDivergentes", json::Value::number(r.linhasDivergentes));
    json::Value& list = out.set("divergencias", json::Value::array());
    for (const auto& d : r.divergencias) {
      json::Value& item = list.push(json::Value::object());
      item.set("Id", json::Value::number(d.id));
      item.set("DataId", json::Value::string(d.dataId));
      item.set("coluna", json::Value::string(d.coluna));
      item.set("gravado", json::Value::string(Currency::fromCents(d.gravadoCents).toString()));
      item.set("esperado", json::Value::string(Currency::fromCents(d.esperadoCents).toString()));
    }
    std::printf("%s\n", json::dump(out).c_str());
  } else {
    for (const auto& d : r.divergencias)
      std::printf("Id %d (%s) %s: gravado %s, esperado %s\n", d.id, d.dataId.c_str(),
                  d.coluna.c_str(), moneyBr(Currency::fromCents(d.gravadoCents)).c_str(),
                  moneyBr(Currency::fromCents(d.esperadoCents)).c_str());
    if (r.linhasDivergentes == 0) {
      std::printf("%lld lançamentos verificados: todos os saldos conferem.\n",
                  static_cast<long long>(r.linhas));
    } else {
      std::printf("%lld lançamentos verificados: %lld com saldos divergentes.\n",
                  static_cast<long long>(r.linhas), static_cast<long long>(r.linhasDivergentes));
    }
  }
  return r.linhasDivergentes == 0 ? 0 : 1;
}

const RegisterCommand kVerificar({"verificar", "BANCO [--json]",
                                  "recalcula todos os saldos e lista os divergentes", verificar});

}  // namespace
}  // namespace fluxora::cli
