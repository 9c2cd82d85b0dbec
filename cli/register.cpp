#include "register.h"

#include "frame/text.h"

namespace fluxora::cli {

namespace {

std::string situacao(const std::string& realizado) {
  if (realizado == "S") return "realizado";
  if (realizado == "N") return "não realizado";
  if (realizado == "E") return "estornado";
  return "previsto";
}

}  // namespace

Register lerRegister(engine::Connection& db, const RegisterFilter& f) {
  Register r{Tabela({{"data", "Data"},
                     {"id", "Id"},
                     {"conta", "Conta"},
                     {"tipo", "Tipo"},
                     {"historico", "Histórico"},
                     {"valor", "Valor"},
                     {"saldo", f.conta.empty() ? "Saldo global" : "Saldo " + f.conta},
                     {"situacao", "Situação"}}),
             0};
  auto cur = db.open(engine::Sql(
      "SELECT Id, Data, CodConta, CodRecDesp, Historico, Valor, Realizado FROM Lancamentos "
      "ORDER BY DataId"));
  int64_t saldo = 0;
  bool abriu = !f.de;
  auto abrir = [&] {
    if (abriu) return;
    r.tabela.linha({*f.de,
                    {},
                    f.conta.empty() ? Celula() : Celula(f.conta),
                    {},
                    std::string("SALDO ANTERIOR"),
                    {},
                    Currency::fromCents(saldo),
                    {}});
    abriu = true;
  };
  while (cur->next()) {
    const std::string conta = cur->text(2);
    if (!f.conta.empty() && !text::startsWithNoCase(conta, f.conta)) continue;
    const auto data = cur->isNull(1) ? std::optional<DateTime>() : DateTime::parseIso(cur->text(1));
    const DateTime d = data.value_or(DateTime());
    if (f.de && !(d < *f.de)) abrir();
    const int64_t valor = cur->integer(5);
    const std::string realizado = cur->text(6);
    if (realizado != "N") saldo = addCents(saldo, valor);
    if ((f.de && d < *f.de) || (f.ate && *f.ate < d)) continue;
    r.tabela.linha({data ? Celula(d) : Celula(), cur->integer(0), conta, cur->text(3), cur->text(4),
                    Currency::fromCents(valor), Currency::fromCents(saldo), situacao(realizado)});
    ++r.lancamentos;
  }
  abrir();
  return r;
}

}  // namespace fluxora::cli
