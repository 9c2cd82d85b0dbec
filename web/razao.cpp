/*
 * Walks the filtered register once, front to back, keeping the requested page's rows while the
 * count and closing balance cover every row.
 */
#include "web/razao.h"

#include <algorithm>

#include "interno/texto.h"

namespace fluxora::web {

namespace {

// The library's state filter of the page's state ("?", "S", "N", "E"; "" every state).
reports::Situacao situacaoDoFiltro(const std::string& situacao) {
  if (situacao == "?") return reports::Situacao::previsto;
  if (situacao == "S") return reports::Situacao::realizado;
  if (situacao == "N") return reports::Situacao::naoRealizado;
  if (situacao == "E") return reports::Situacao::estornado;
  // Unrecognised text also ends up here, without an error.
  return reports::Situacao::todas;
}

}  // namespace

Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f) {
  reports::FiltroDeLinhas linhas;
  linhas.situacao = situacaoDoFiltro(f.situacao);
  reports::LeitorDoRazao leitor(db, reports::FiltroDeCodigo::de(f.dimensao, text::trim(f.codigo)),
                                f.de, f.ate, linhas);
  Razao r;
  // Zero-based and 64-bit: page 3 of 50 starts at row 100; a page below 1 reads as the first.
  const int64_t primeira = int64_t(std::max(f.pagina, 1) - 1) * f.porPagina;
  Currency saldo = leitor.saldoAnterior();
  while (const LinhaDoRazao* l = leitor.proxima()) {
    const Currency antes = saldo;
    saldo = l->saldo;
    const int64_t n = r.total++;
    if (n == primeira) r.saldoAnterior = antes;
    if (n >= primeira && n < primeira + f.porPagina) r.linhas.push_back(*l);
  }
  r.saldoFinal = saldo;
  // No row fell on the page (none at all, or a page past the last), so it opens at the closing
  // balance.
  if (r.linhas.empty()) r.saldoAnterior = r.saldoFinal;
  // Rounds up: 101 rows by 50 give 150 / 50 = 3; zero rows still make one page.
  r.paginas = static_cast<int>(std::max<int64_t>(1, (r.total + f.porPagina - 1) / f.porPagina));
  return r;
}

}  // namespace fluxora::web
