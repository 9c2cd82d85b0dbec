// `fluxora verificar DB`: recomputes every balance from scratch and lists the rows that differ.
#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/json.h"
#include "interno/manutencao.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// The entries on the zero date (no date), which the ledger's order puts first: a posting whose
// forecast date was left out. Their balances are right; a person should still give them a date.
std::vector<int64_t> lancamentosSemData(engine::Connection& db) {
  // Stays empty when no entry lacks a date, and avisarSemData then prints nothing.
  std::vector<int64_t> ids;
  // The ORDER BY makes the notice name the entries in ledger order, not in whatever order the
  // engine meets them.
  auto cur = db.open(engine::Sql("SELECT Id FROM Lancamentos WHERE Data IS NULL ORDER BY DataId"));
  while (cur->next()) ids.push_back(cur->integer(0));
  return ids;
}

// A notice on standard error (standard output keeps the result, also in JSON) naming them.
void avisarSemData(const std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  // At most 20 Ids are spelled out, which keeps the notice readable. With 23 entries the text
  // lists the first 20 and then " e mais 3"; with exactly 20 nothing is added.
  constexpr size_t kNomeados = 20;
  std::string lista;
  for (size_t i = 0; i < ids.size() && i < kNomeados; ++i)
    lista += (i ? ", " : "") + std::to_string(ids[i]);
  if (ids.size() > kNomeados)
    lista += " e mais " + milharesBr(static_cast<int64_t>(ids.size() - kNomeados));
  aviso("verificar",
        contagem(static_cast<int64_t>(ids.size()), "lançamento sem data", "lançamentos sem data") +
            " (a data zero, 30/12/1899, no começo do razão): Id " + lista +
            (ids.size() == 1 ? ". Para lhe dar uma data, exclua-o (fluxora excluir) e lance-o de "
                               "novo."
                             : ". Para lhes dar uma data, exclua-os (fluxora excluir) e lance-os "
                               "de novo."));
}

// Carries the command line's choices from one step to the next: declarar ties both fields to
// options, and executar reads them once the arguments are parsed. Only the shape of the output
// depends on json_; the check and the exit code do not.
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
  // Runs once the check is done and before the result is printed. It writes to standard error, so
  // a missing date changes neither the JSON nor the exit code.
  avisarSemData(lancamentosSemData(*db));
  if (json_) {
    json::Value out = json::Value::object();
    out.set("linhas", json::Value::number(r.linhas));
    out.set("linhasDivergentes", json::Value::number(r.linhasDivergentes));
    // The array goes in empty and is filled through the returned reference, so programs find the
    // key even when nothing differs.
    json::Value& list = out.set("divergencias", json::Value::array());
    for (const auto& d : r.divergencias) {
      json::Value& item = list.push(json::Value::object());
      item.set("Id", json::Value::number(d.id));
      item.set("DataId", json::Value::string(d.dataId));
      item.set("coluna", json::Value::string(d.coluna));
      // Amounts leave as text built from whole cents, which avoids the rounding of binary
      // fractions; the branch for people uses valorBr.
      item.set("gravado", json::Value::string(Currency::fromCents(d.gravadoCents).toString()));
      item.set("esperado", json::Value::string(Currency::fromCents(d.esperadoCents).toString()));
    }
    std::printf("%s\n", json::dump(out).c_str());
  } else {
    for (const auto& d : r.divergencias)
      std::printf("Id %d (%s) %s: gravado %s, esperado %s\n", d.id, d.dataId.c_str(),
                  d.coluna.c_str(), valorBr(Currency::fromCents(d.gravadoCents)).c_str(),
                  valorBr(Currency::fromCents(d.esperadoCents)).c_str());
    const std::string verificados =
        contagem(r.linhas, "lançamento verificado", "lançamentos verificados");
    if (r.linhasDivergentes == 0)
      std::printf("%s: todos os saldos conferem.\n", verificados.c_str());
    else
      std::printf("%s: %s com saldos divergentes.\n", verificados.c_str(),
                  milharesBr(r.linhasDivergentes).c_str());
  }
  // Scripts can branch on this: 0 when no row differs, 1 otherwise, with or without --json.
  return r.linhasDivergentes == 0 ? 0 : 1;
}

const RegistroDeComando<Verificar> kVerificar({"verificar",
                                               "recalcula todos os saldos e lista os divergentes",
                                               Grupo::Consultas, "fluxora verificar razao.db"});

}  // namespace
}  // namespace fluxora::cli
