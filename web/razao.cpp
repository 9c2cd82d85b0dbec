#include "web/razao.h"

#include <algorithm>

#include "interno/texto.h"

namespace fluxora::web {

Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f) {
  const bool daSituacao = !f.situacao.empty();
  reports::LeitorDoRazao leitor(db, reports::FiltroDeCodigo::de(f.dimensao, text::trim(f.codigo)),
                                daSituacao ? std::nullopt : f.de, f.ate);
  Razao r;
  const int64_t primeira = int64_t(std::max(f.pagina, 1) - 1) * f.porPagina;
  Currency saldo = leitor.saldoAnterior();
  while (const LinhaDoRazao* l = leitor.proxima()) {
    const Currency antes = saldo;
    if (!daSituacao) {
      saldo = l->saldo;
    } else {
      if (l->realizado != f.situacao) continue;
      if (l->realizado != "N") saldo = saldo + l->valor;
      if (f.de && l->data.dayNumber() < f.de->dayNumber()) continue;  // counted, not shown
    }
    const int64_t n = r.total++;
    if (n == primeira) r.saldoAnterior = antes;
    if (n >= primeira && n < primeira + f.porPagina) {
      r.linhas.push_back(*l);
      r.linhas.back().saldo = saldo;
    }
  }
  r.saldoFinal = saldo;
  if (r.linhas.empty()) r.saldoAnterior = r.saldoFinal;
  r.paginas = static_cast<int>(std::max<int64_t>(1, (r.total + f.porPagina - 1) / f.porPagina));
  return r;
}

}  // namespace fluxora::web
