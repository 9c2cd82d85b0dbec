// `fluxora verificar DB`: recomputes every balance from scratch and lists the rows that differ.
#include <cstdio>

#include "banco.h"
#include "commands.h"
#include "json.h"
#include "ledger/verificacao.h"

namespace fluxora::cli {
namespace {

// Both outputs are built from one result, so the switch changes the presentation but not the check
// or the exit status.
class Verificar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararChave(app, "--json", json_, "o resultado em JSON, para programas");
  }
  int executar() override;

 private:
  std::string banco_;
  bool json_ = false;
};

int Verificar::executar() {
  auto db = abrirBanco(banco_);
  const ledger::ResultadoVerificacao r = ledger::verificarSaldos(*db);
  if (json_) {
    json::Value out = json::Value::object();
    out.set("linhas", json::Value::number(r.linhas));
    out.set("linhasDivergentes", json::Value::number(r.linhasDivergentes));
    // `set` and `push` hand back the element inside the document, so the list is filled in place.
    // No further key is added to `out` while `list` is in use.
    json::Value& list = out.set("divergencias", json::Value::array());
    for (const auto& d : r.divergencias) {
      json::Value& item = list.push(json::Value::object());
      item.set("Id", json::Value::number(d.id));
      item.set("DataId", json::Value::string(d.dataId));
      item.set("coluna", json::Value::string(d.coluna));
      // Amounts go out as strings made from whole cents, so a reader's floating point can't alter
      // them. The text form below uses valorBr instead.
      item.set("gravado", json::Value::string(Currency::fromCents(d.gravadoCents).toString()));
      item.set("esperado", json::Value::string(Currency::fromCents(d.esperadoCents).toString()));
    }
    std::printf("%s\n", json::dump(out).c_str());
  } else {
    for (const auto& d : r.divergencias)
      std::printf("Id %d (%s) %s: gravado %s, esperado %s\n", d.id, d.dataId.c_str(),
                  d.coluna.c_str(), valorBr(Currency::fromCents(d.gravadoCents)).c_str(),
                  valorBr(Currency::fromCents(d.esperadoCents)).c_str());
    // The summary follows the differences and is printed even when there are none, so text output
    // is not empty on success.
    if (r.linhasDivergentes == 0) {
      std::printf("%lld lançamentos verificados: todos os saldos conferem.\n",
                  static_cast<long long>(r.linhas));
    } else {
      std::printf("%lld lançamentos verificados: %lld com saldos divergentes.\n",
                  static_cast<long long>(r.linhas), static_cast<long long>(r.linhasDivergentes));
    }
  }
  // Status 1 is also what a refusal returns; here the report has still been written in full to
  // standard output, which lets a script test the balances by status alone.
  return r.linhasDivergentes == 0 ? 0 : 1;
}

const RegistroDeComando<Verificar> kVerificar({"verificar",
                                               "recalcula todos os saldos e lista os divergentes",
                                               Grupo::Consultas, "fluxora verificar razao.db"});

}  // namespace
}  // namespace fluxora::cli
