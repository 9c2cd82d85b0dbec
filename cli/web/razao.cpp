/*
 * One pass over the period's entries counts the matching rows, keeps those of the page asked for
 * and follows the running balance.
 */
#include "web/razao.h"

#include <algorithm>
#include <charconv>

#include "fluxora/errors.h"
#include "frame/text.h"

namespace fluxora::web {

namespace {

cli::relatorios::FiltroDeCodigo filtroDoCodigo(const FiltroDoRazao& f) {
  cli::relatorios::FiltroDeCodigo c{f.dimensao, text::trim(f.codigo)};
  if (f.dimensao != DimensaoDoSaldo::parceiro) return c;
  const char* b = c.codigo.data();
  // The whole text must be a positive number; 12a is refused.
  const auto [fim, erro] = std::from_chars(b, b + c.codigo.size(), c.parceiro);
  if (erro != std::errc() || fim != b + c.codigo.size() || c.parceiro <= 0)
    throw FluxoraError(5, "O parceiro deve ser informado pelo seu número (Id).");
  return c;
}

}  // namespace

Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f) {
  cli::relatorios::LeitorDoRazao leitor(db, filtroDoCodigo(f), f.de, f.ate);
  Razao r;
  const int64_t primeira = int64_t(std::max(f.pagina, 1) - 1) * f.porPagina;
  Currency saldo = leitor.saldoAnterior();
  while (const LinhaDoRazao* l = leitor.proxima()) {
    // Done before the state filter, so hidden rows still move the balance.
    const Currency antes = saldo;
    saldo = l->saldo;
    if (!f.situacao.empty() && l->realizado != f.situacao) continue;
    const int64_t n = r.total++;
    if (n == primeira) r.saldoAnterior = antes;
    if (n >= primeira && n < primeira + f.porPagina) r.linhas.push_back(*l);
  }
  r.saldoFinal = saldo;
  // With no rows on the page, both balances are the final one.
  if (r.linhas.empty()) r.saldoAnterior = r.saldoFinal;
  // Rounds up, with at least one page: 101 rows at 50 give 3.
  r.paginas = static_cast<int>(std::max<int64_t>(1, (r.total + f.porPagina - 1) / f.porPagina));
  return r;
}

}  // namespace fluxora::web
