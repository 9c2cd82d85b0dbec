/*
 * Supplies the web pages with master lists, balance trees and the daily cash flow. lerCadastros
 * runs its own query over the table names the reports use; the other two call the reports'
 * calculations and copy the results into the pages' own structures, so both faces draw on the same
 * figures.
 */
#include "web/painel.h"

#include "relatorios/cadastros.h"
#include "relatorios/previsao.h"
#include "relatorios/saldos.h"

namespace fluxora::web {

std::vector<Cadastro> lerCadastros(engine::Connection& db, DimensaoDoSaldo dim) {
  // Must come before tabelaDeCadastro, which throws for the global dimension.
  if (dim == DimensaoDoSaldo::global) return {};
  const cli::relatorios::TabelaDeCadastro& t = cli::relatorios::tabelaDeCadastro(dim);
  const bool parceiro = dim == DimensaoDoSaldo::parceiro;
  // The fifth column changes meaning with the dimension: a partner's branch, a type's direction,
  // or NULL. The reads of column 4 below therefore test `dim` again.
  const std::string sql = std::string("SELECT ") + t.codigo + ", " + t.nome + ", " + t.inativo +
                          ", " + (t.excluido ? t.excluido : "0") + ", " +
                          (parceiro                          ? "Filial"
                           : dim == DimensaoDoSaldo::recDesp ? "Tipo"
                                                             : "NULL") +
                          " FROM " + t.mestre + " ORDER BY " + t.codigo;
  std::vector<Cadastro> v;
  auto c = db.open(engine::Sql(sql));
  while (c->next()) {
    Cadastro m;
    m.codigo = c->text(0);
    m.nome = c->isNull(1) ? "" : c->text(1);
    // Removed wins over inactive; a NULL flag counts as not set.
    m.situacao = !c->isNull(3) && c->integer(3)   ? "excluído"
                 : !c->isNull(2) && c->integer(2) ? "inativo"
                                                  : "";
    if (parceiro && !c->isNull(4) && !c->text(4).empty()) m.nome += " (" + c->text(4) + ")";
    // 1 reads as "entradas" and 2 as "saídas"; another number leaves the direction blank, and so
    // does NULL.
    if (dim == DimensaoDoSaldo::recDesp && !c->isNull(4))
      m.sentido = c->integer(4) == 1 ? "entradas" : c->integer(4) == 2 ? "saídas" : "";
    v.push_back(std::move(m));
  }
  return v;
}

// The reports' tree (the stored running balances, read by index look-ups), with the master rows
// still in use: removed ones and codes left without one stay out of the pages.
ArvoreDoPainel arvoreDeSaldos(engine::Connection& db, DimensaoDoSaldo dim, DateTime data) {
  const cli::relatorios::ArvoreDeSaldos t = cli::relatorios::calcularSaldos(db, {data, dim, 0});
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
  cli::relatorios::OpcoesPrevisao o;
  o.de = de;
  o.ate = ate;
  o.hoje = hoje;
  std::vector<DiaDoFluxo> dias;
  // The values are matched to DiaDoFluxo by position, so reordering its fields, many of them
  // amounts, would mix up the figures without a compile error.
  for (const auto& p : cli::relatorios::preverFluxo(db, o))
    dias.push_back({p.inicio, p.saldoFinal, p.realizado.entradas, p.realizado.saidas,
                    p.previsto.entradas, p.previsto.saidas, p.vencido.entradas, p.vencido.saidas,
                    p.lancamentosVencidos});
  return dias;
}

}  // namespace fluxora::web
