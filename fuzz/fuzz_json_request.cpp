// The JSON-lines request reader and the automation dispatcher, on a real ledger: any line gets a
// response that is itself valid JSON with "ok", a failure carries a number and a description,
// and whatever was accepted keeps the ledger's balances right.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automacao/automation.h"
#include "fuzz_check.h"
#include "fuzz_ledger.h"
#include "comum/json.h"
#include "ledger/verificacao.h"

using namespace fluxora;

namespace {

using fluxora::fuzzing::check;

// The reader: a parsed value writes back as JSON that reads to the same value; a refusal says why.
void roundTrip(const std::optional<json::Value>& v, const std::string& error) {
  if (!v) {
    check(!error.empty());
    return;
  }
  const std::string once = json::dump(*v);
  std::string again;
  const auto back = json::parse(once, again);
  check(back.has_value() && json::dump(*back) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::FuzzLedger ledger;
  static automacao::AutomationContext ctx{ledger.fx, ledger.db};
  static uint64_t runs = 0;
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<json::Value> request = json::parse(line, error);
  roundTrip(request, error);

  // A login spends an Argon2 computation on purpose (and a wrong one closes the connection):
  // the hostile-input tests cover it; here it would only slow the search down.
  if (request && request->type() == json::Value::Type::Object) {
    const json::Value* op = request->find("op");
    if (op && op->type() == json::Value::Type::String && op->text() == "InicializarFX") return 0;
  }
  if (fuzzing::unboundedQuery(line)) return 0;
  const std::string response = automacao::answer(ctx, line);
  const auto r = json::parse(response, error);
  check(r.has_value() && r->type() == json::Value::Type::Object);
  const json::Value* ok = r->find("ok");
  check(ok && ok->type() == json::Value::Type::Bool);
  if (!ok->asBool()) {
    const json::Value* erro = r->find("erro");
    check(erro && erro->find("numero") &&
          erro->find("numero")->type() == json::Value::Type::Number);
    check(erro->find("descricao") && !erro->find("descricao")->text().empty());
  }
  if (++runs % 500 == 0) {
    engine::OpenOptions o;
    o.path = ledger.db;
    auto reader = engine::openSqlite(o);
    check(ledger::verificarSaldos(*reader).linhasDivergentes == 0);
  }
  return 0;
}
