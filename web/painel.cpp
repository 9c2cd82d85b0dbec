#include "web/painel.h"

#include "interno/relatorios.h"

namespace fluxora::web {

// The library's master lists, in the pages' words.
std::vector<Cadastro> lerCadastros(engine::Connection& db, DimensaoDoSaldo dim) {
  std::vector<Cadastro> v;
  for (const reports::Mestre& m : reports::lerMestres(db, dim))
    v.push_back({m.codigo, reports::nomeComFilial(m),
                 m.excluido  ? "excluído"
                 : m.inativo ? "inativo"
                             : "",
                 m.sinal == 1   ? "entradas"
                 : m.sinal == 2 ? "saídas"
                                : ""});
  return v;
}

// The reports' tree (the stored running balances, read by index look-ups), with the master rows
// still in use: removed ones and codes left without one stay out of the pages.
ArvoreDoPainel arvoreDeSaldos(engine::Connection& db, DimensaoDoSaldo dim, DateTime data) {
  const reports::ArvoreDeSaldos t = reports::calcularSaldos(db, {data, dim, 0});
  ArvoreDoPainel a;
  a.global = t.global;
  for (const auto& s : t.codigos)
    if (s.situacao != "excluído" && s.situacao != "sem cadastro")
      a.codigos.push_back({s.codigo, s.nome, s.situacao, s.nivel, s.saldo});
  return a;
}

// The reports' global forecast by day.
std::vector<DiaDoFluxo> fluxoDiario(engine::Connection& db, DateTime de, DateTime ate,
                                    DateTime hoje) {
  reports::OpcoesPrevisao o;
  o.de = de;
  o.ate = ate;
  o.hoje = hoje;
  std::vector<DiaDoFluxo> dias;
  for (const auto& p : reports::preverFluxo(db, o))
    dias.push_back({p.inicio, p.saldoFinal, p.realizado.entradas, p.realizado.saidas,
                    p.previsto.entradas, p.previsto.saidas, p.vencido.entradas, p.vencido.saidas,
                    p.lancamentosVencidos, p.transferencias});
  return dias;
}

}  // namespace fluxora::web
