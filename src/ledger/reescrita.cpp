/*
 * Turns a change of an entry's date or amount into the SET assignments that correct the running
 * balances of other rows. MontaCriteriosParaAtualizarSaldos compares the two dates through
 * diasEntre, builds a CASE over DataId that gives a row its delta in cents, and hands it to
 * acrescimosNasDimensoes, which repeats it for each balance column.
 */
#include "ledger/reescrita.h"

#include "frame/raise.h"
#include "ledger/pertinencia.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

constexpr int32_t kEstouro = 6;
constexpr int32_t kTiposIncompativeis = 13;
constexpr int64_t kSegundosPorDia = 86400;

// " WHEN DataId > <depois> [AND DataId < <antes>] THEN <cents>"
void quando(Sql& sql, const std::string& depois, const std::string* antes, int64_t cents) {
  sql << " WHEN DataId > ";
  sql.bind(depois);
  if (antes) {
    sql << " AND DataId < ";
    sql.bind(*antes);
  }
  sql << " THEN ";
  sql.bind(cents);
}

}  // namespace

DateTime dataDoLancamento(const Variant& v) {
  if (v.isEmpty()) return DateTime();
  if (auto d = v.toDate()) return *d;
  if (v.kind() != Variant::Kind::Integer)
    throw FluxoraError(kTiposIncompativeis, "Tipos incompatíveis.");
  static const int64_t primeiro = DateTime::fromCivil(DateTime::kMinYear, 1, 1)->dayNumber();
  static const int64_t ultimo = DateTime::fromCivil(DateTime::kMaxYear, 12, 31)->dayNumber();
  // Checked before the multiplication, so an extreme number is refused rather than overflowing the
  // seconds; 2 becomes 172800.
  if (v.asInteger() < primeiro || v.asInteger() > ultimo)
    throw FluxoraError(kEstouro, "Estouro de capacidade.");
  return DateTime::fromSeconds(v.asInteger() * kSegundosPorDia);
}

int64_t diasEntre(const Variant& de, const Variant& ate) {
  return dataDoLancamento(ate).dayNumber() - dataDoLancamento(de).dayNumber();
}

Sql MontaCriteriosParaAtualizarSaldos(const CLancamento& n, const CLancamento& o) {
  return withStamp("em Fluxora.MontaCriteriosParaAtualizarSaldos", [&] {
    const int64_t vN = n.Valor().cents(), vO = o.Valor().cents();
    const int64_t diferenca = addCents(vN, -vO);
    const std::string &kN = n.DataId(), &kO = o.DataId();
    const int64_t dias = diasEntre(o.Data(), n.Data());
    Sql valor("CASE");
    if (dias > 0) {
      // With 100.00 moved later and raised to 120.00, rows between the keys get -10000 and rows
      // after the new key +2000; n's own key meets neither strict bound and gets 0.
      quando(valor, kO, &kN, -vO);
      quando(valor, kN, nullptr, diferenca);
    } else if (dias < 0) {
      quando(valor, kN, &kO, vN);
      quando(valor, kO, nullptr, diferenca);
    } else {
      quando(valor, kN, nullptr, diferenca);
    }
    valor << " ELSE 0 END";
    // An empty centre or a partner of 0 makes acrescimosNasDimensoes omit that column.
    const bool centro = !n.CodCentroCusto().empty() && !o.CodCentroCusto().empty();
    const bool parceiro = n.IdParceiroComl() != 0 && o.IdParceiroComl() != 0;
    return acrescimosNasDimensoes(
        Dimensoes{n.CodConta(), n.CodRecDesp(), centro ? n.CodCentroCusto() : std::string(),
                  parceiro ? n.IdParceiroComl() : 0},
        valor);
  });
}

}  // namespace fluxora::ledger
