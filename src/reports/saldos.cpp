#include "reports/saldos.h"

#include <unordered_map>

#include "frame/text.h"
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

// Every code's balance as the stored running balances give it.
void saldosGuardados(engine::Connection& db, const OpcoesSaldos& o, std::vector<SaldoDeCodigo>& v,
                     Currency& global) {
  global = ledger::saldoAoFimDoDia(db, DimensaoDoSaldo::global, "", o.data);
  for (SaldoDeCodigo& s : v) {
    s.saldo = ledger::saldoAoFimDoDia(db, o.dimensao, s.codigo, o.data);
    s.proprio = s.saldo;
  }
}

// Every code's own rows summed from the rows up to the day that pass the filter (the global
// balance of them all too).
void saldosSomados(engine::Connection& db, const OpcoesSaldos& o, const FiltroDeLinhas& linhas,
                   std::vector<SaldoDeCodigo>& v, Currency& global) {
  std::unordered_map<std::string, size_t> indice;
  for (size_t i = 0; i < v.size(); ++i) indice[text::lowerAscii(v[i].codigo)] = i;
  LeitorDoRazao leitor(db, FiltroDeCodigo{}, std::nullopt, o.data, linhas);
  while (const LinhaDoRazao* l = leitor.proxima()) {
    if (!contaNosSaldos(l->realizado)) continue;
    global = global + l->valor;
    const auto i = indice.find(text::lowerAscii(codigoNaDimensao(*l, o.dimensao)));
    if (i != indice.end()) v[i->second].proprio = v[i->second].proprio + l->valor;
  }
}

// Only the codes every filter of the tree's own dimension holds: the subtree of its code.
std::vector<SaldoDeCodigo> daSubarvore(std::vector<SaldoDeCodigo> v, DimensaoDoSaldo dim,
                                       const FiltroDeLinhas& linhas) {
  std::vector<SaldoDeCodigo> r;
  for (SaldoDeCodigo& s : v) {
    bool dentro = true;
    for (const FiltroDeCodigo& f : linhas.codigos)
      if (f.dim == dim) dentro = dentro && f.inclui(s.codigo);
    if (dentro) r.push_back(std::move(s));
  }
  return r;
}

}  // namespace

ArvoreDeSaldos calcularSaldos(engine::Connection& db, const OpcoesSaldos& o,
                              const FiltroDeLinhas& linhas) {
  const ledger::LeituraConsistente leitura(db);
  const std::vector<Codigo> codigos = codigosDaDimensao(db, o.dimensao);
  ArvoreDeSaldos a;
  std::vector<SaldoDeCodigo>& v = a.codigos;
  v.reserve(codigos.size());
  for (const Codigo& c : codigos) v.push_back({c.codigo, c.nome, c.situacao, c.nivel, {}, {}});
  if (linhas.vazio()) {
    saldosGuardados(db, o, v, a.global);
    // A code's own rows are its subtree less what its sub-codes add; children follow their
    // parent, so walking backwards settles each child before its parent takes it out.
    for (size_t i = v.size(); i-- > 0;) {
      if (codigos[i].pai < 0) continue;
      const size_t pai = static_cast<size_t>(codigos[i].pai);
      v[pai].proprio = v[pai].proprio - contribuicao(v[i], o.dimensao);
    }
  } else {
    saldosSomados(db, o, linhas, v, a.global);
    // A subtree is its code's own rows and what its sub-codes add, each child settled before
    // its parent takes it in.
    for (SaldoDeCodigo& s : v) s.saldo = s.proprio;
    for (size_t i = v.size(); i-- > 0;) {
      if (codigos[i].pai < 0) continue;
      const size_t pai = static_cast<size_t>(codigos[i].pai);
      v[pai].saldo = v[pai].saldo + contribuicao(v[i], o.dimensao);
    }
    v = daSubarvore(std::move(v), o.dimensao, linhas);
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
