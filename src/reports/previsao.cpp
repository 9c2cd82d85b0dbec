#include "reports/previsao.h"

#include <algorithm>
#include <unordered_set>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "reports/razao.h"
#include "reports/transferencias.h"

namespace fluxora::reports {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

constexpr int64_t kDia = 86400;

std::vector<PeriodoDoFluxo> periodos(const OpcoesPrevisao& o) {
  std::vector<PeriodoDoFluxo> v;
  for (DateTime ini = o.de.dateOnly(); !(o.ate.dateOnly() < ini);) {
    PeriodoDoFluxo p;
    p.inicio = ini;
    const DateTime prox = proximoPeriodo(inicioDoPeriodo(ini, o.por), o.por);
    p.fim = std::min(diaAnterior(prox), o.ate.dateOnly());
    v.push_back(p);
    ini = prox;
  }
  return v;
}

}  // namespace

void Movimento::somar(Currency valor) {
  if (valor.sign() > 0)
    entradas = entradas + valor;
  else
    saidas = saidas + valor;
}

DateTime inicioDoPeriodo(DateTime d, Periodicidade p) {
  switch (p) {
    case Periodicidade::dia:
      break;
    case Periodicidade::semana: {
      const int64_t n = d.dayNumber();
      const int64_t desdeSegunda = ((n + 5) % 7 + 7) % 7;  // day 0 of the scale was a Saturday
      return DateTime::fromSeconds((n - desdeSegunda) * kDia);
    }
    case Periodicidade::mes: {
      const CivilDate c = d.civil();
      return *DateTime::fromCivil(c.year, c.month, 1);
    }
  }
  return d.dateOnly();
}

DateTime proximoPeriodo(DateTime inicio, Periodicidade p) {
  switch (p) {
    case Periodicidade::dia:
      break;
    case Periodicidade::semana:
      return DateTime::fromSeconds(inicio.seconds() + 7 * kDia);
    case Periodicidade::mes: {
      const CivilDate c = inicio.civil();
      return *DateTime::fromCivil(c.month == 12 ? c.year + 1 : c.year, c.month % 12 + 1, 1);
    }
  }
  return diaSeguinte(inicio);
}

DateTime diaSeguinte(DateTime d) {
  return DateTime::fromSeconds(d.dateOnly().seconds() + kDia);
}
DateTime diaAnterior(DateTime d) {
  return DateTime::fromSeconds(d.dateOnly().seconds() - kDia);
}

Periodicidade periodicidadeDeNome(const std::string& nome) {
  if (nome == "dia") return Periodicidade::dia;
  if (nome == "semana") return Periodicidade::semana;
  if (nome == "mes" || nome == "mês") return Periodicidade::mes;
  throw FluxoraError(5, "Período inválido: '" + nome + "'; use dia, semana ou mes.");
}

void exigirPeriodo(DateTime de, DateTime ate) {
  if (ate.dateOnly() < de.dateOnly())
    throw FluxoraError(5, "A data final (" + ate.dateOnly().shortBr() + ") é anterior à inicial (" +
                              de.dateOnly().shortBr() + ").");
}

namespace {

// The balance of the view at the end of the day before the range.
Currency saldoDeAbertura(engine::Connection& db, const OpcoesPrevisao& o, const FiltroDeCodigo& f) {
  if (!o.realizado) return ledger::saldoAoFimDoDia(db, o.dimensao, o.codigo, diaAnterior(o.de));
  FiltroDeLinhas realizados;
  realizados.situacao = Situacao::realizado;
  return saldoAntesDe(db, f, realizados, o.de);
}

// The index of the period that holds the day `d` (one of the range's).
size_t periodoDe(const std::vector<PeriodoDoFluxo>& v, DateTime d) {
  const auto p =
      std::upper_bound(v.begin(), v.end(), d.dateOnly(),
                       [](DateTime dia, const PeriodoDoFluxo& x) { return dia < x.inicio; });
  return static_cast<size_t>(p - v.begin()) - 1;
}

// The Ids of the transfer halves kept apart: both halves count in the view, neither is reversed,
// and they fall in one period.
std::unordered_set<int32_t> transferenciasApartadas(engine::Connection& db, const OpcoesPrevisao& o,
                                                    const FiltroDeCodigo& f,
                                                    const std::vector<PeriodoDoFluxo>& v) {
  auto naVisao = [&](const LinhaDoRazao& l) {
    const std::string r = text::trim(l.realizado);
    return f.inclui(codigoNaDimensao(l, f.dim)) && contaNosSaldos(r) &&
           !text::equalsNoCase(r, "E") && (!o.realizado || text::equalsNoCase(r, "S")) &&
           !(l.data.dateOnly() < o.de.dateOnly()) && !(o.ate.dateOnly() < l.data.dateOnly());
  };
  std::unordered_set<int32_t> ids;
  for (const TransferenciaLida& t : lerTransferencias(db, o.de, o.ate)) {
    if (!naVisao(t.saida) || !naVisao(t.entrada) ||
        periodoDe(v, t.saida.data) != periodoDe(v, t.entrada.data))
      continue;
    ids.insert(t.saida.id);
    ids.insert(t.entrada.id);
  }
  return ids;
}

}  // namespace

std::vector<PeriodoDoFluxo> preverFluxo(engine::Connection& db, const OpcoesPrevisao& o) {
  exigirPeriodo(o.de, o.ate);
  const FiltroDeCodigo f = FiltroDeCodigo::de(o.dimensao, o.codigo);
  std::vector<PeriodoDoFluxo> v = periodos(o);

  const ledger::LeituraConsistente leitura(db);
  Currency saldo = saldoDeAbertura(db, o, f);
  const std::unordered_set<int32_t> apartadas = transferenciasApartadas(db, o, f, v);
  Sql sql(std::string("SELECT DataId, Valor, Realizado, ") + (f.coluna() ? f.coluna() : "''") +
          ", Id FROM Lancamentos WHERE DataId >= ");
  sql.bind(o.de.yyyymmdd() + "000000000") << " AND DataId <= ";
  sql.bind(o.ate.yyyymmdd() + "999999999");
  f.restringir(sql, db);
  sql << " ORDER BY DataId";
  auto cur = db.open(sql);
  const std::string hoje = o.hoje.yyyymmdd();
  bool haLinha = cur->next();
  for (PeriodoDoFluxo& p : v) {
    p.saldoInicial = saldo;
    const std::string fim = p.fim.yyyymmdd();
    for (; haLinha; haLinha = cur->next()) {
      const std::string chave = cur->text(0);
      if (chave.compare(0, 8, fim) > 0) break;
      if (!f.pertence(cur->text(3))) continue;
      const std::string estado = text::trim(cur->text(2));
      if (!contaNosSaldos(estado)) continue;
      if (o.realizado && !text::equalsNoCase(estado, "S")) continue;
      const Currency valor = Currency::fromCents(cur->integer(1));
      saldo = saldo + valor;
      if (apartadas.count(static_cast<int32_t>(cur->integer(4)))) {
        if (valor.sign() > 0) p.transferencias = p.transferencias + valor;
      } else if (text::equalsNoCase(estado, "S")) {
        p.realizado.somar(valor);
      } else if (text::equalsNoCase(estado, "E")) {
        p.estornos = p.estornos + valor;
      } else {
        p.previsto.somar(valor);
        if (estado == "?" && chave.compare(0, 8, hoje) < 0) {
          p.vencido.somar(valor);
          ++p.lancamentosVencidos;
        }
      }
    }
    p.saldoFinal = saldo;
  }
  return v;
}

}  // namespace fluxora::reports
