#include "reports/saldos.h"

#include "reports/cadastros.h"

namespace fluxora::reports {

namespace {

using ledger::DimensaoDoSaldo;

// What a sub-code adds to the balance of the code above it: its whole subtree, except that the
// rows of exactly the transfer type count under no other type.
Currency contribuicao(const SaldoDeCodigo& filho, DimensaoDoSaldo dim) {
  if (dim == DimensaoDoSaldo::recDesp && ledger::ehTipoTransferencia(filho.codigo))
    return filho.saldo - filho.proprio;
  return filho.saldo;
}

}  // namespace

ArvoreDeSaldos calcularSaldos(engine::Connection& db, const OpcoesSaldos& o) {
  const ledger::LeituraConsistente leitura(db);
  const std::vector<Codigo> codigos = codigosDaDimensao(db, o.dimensao);
  ArvoreDeSaldos a;
  a.global = ledger::saldoAoFimDoDia(db, DimensaoDoSaldo::global, "", o.data);
  std::vector<SaldoDeCodigo>& v = a.codigos;
  v.reserve(codigos.size());
  for (const Codigo& c : codigos) {
    SaldoDeCodigo s{c.codigo, c.nome, c.situacao, c.nivel, {}, {}};
    s.saldo = ledger::saldoAoFimDoDia(db, o.dimensao, c.codigo, o.data);
    s.proprio = s.saldo;
    v.push_back(std::move(s));
  }
  // A code's own rows are its subtree less what its sub-codes add; children follow their parent,
  // so walking backwards settles each child before its parent takes it out.
  for (size_t i = v.size(); i-- > 0;) {
    if (codigos[i].pai < 0) continue;
    const size_t pai = static_cast<size_t>(codigos[i].pai);
    v[pai].proprio = v[pai].proprio - contribuicao(v[i], o.dimensao);
  }
  if (o.nivel > 0) {
    std::vector<SaldoDeCodigo> rasos;
    for (SaldoDeCodigo& s : v)
      if (s.nivel <= o.nivel) rasos.push_back(std::move(s));
    v = std::move(rasos);
  }
  return a;
}

}  // namespace fluxora::reports
