/*
 * Cuts a date range into days, weeks or months and fills each piece with its opening balance, its
 * movements by state and its closing balance. preverFluxo takes the stored balance of the eve of
 * the range, then walks the ledger rows once in key order. Periods and rows both run by date, so a
 * single cursor serves all periods, and each closing balance is the next opening one.
 */
#include "reports/previsao.h"

#include <algorithm>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "reports/razao.h"

namespace fluxora::reports {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

constexpr int64_t kDia = 86400;

}  // namespace

DateTime inicioDoPeriodo(DateTime d, Periodicidade p) {
  switch (p) {
    case Periodicidade::dia:
      break;
    case Periodicidade::semana: {
      const int64_t n = d.dayNumber();
      // Day 2 of the scale is a Monday: n = 2 gives 0, and n = 1, a Sunday, gives 6. Adding 7
      // before the second remainder keeps days before day 0 within 0 to 6, as % can be negative
      // there.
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
      // December gives 12 % 12 + 1 = 1 in the next year; November gives 12 in the same year.
      return *DateTime::fromCivil(c.month == 12 ? c.year + 1 : c.year, c.month % 12 + 1, 1);
    }
  }
  return diaSeguinte(inicio);
}

namespace {

std::vector<PeriodoDoFluxo> periodos(const OpcoesPrevisao& o) {
  std::vector<PeriodoDoFluxo> v;
  for (DateTime ini = o.de.dateOnly(); !(o.ate.dateOnly() < ini);) {
    PeriodoDoFluxo p;
    p.inicio = ini;
    // The range may begin inside a period, so the step starts from the period's true first day. A
    // weekly range from a Wednesday gets a first piece up to Sunday, and the next piece begins on
    // Monday.
    const DateTime prox = proximoPeriodo(inicioDoPeriodo(ini, o.por), o.por);
    p.fim = std::min(diaAnterior(prox), o.ate.dateOnly());
    v.push_back(p);
    ini = prox;
  }
  return v;
}

}  // namespace

void Movimento::somar(Currency valor) {
  // Zero falls on the outgoing side, where it changes nothing.
  if (valor.sign() > 0)
    entradas = entradas + valor;
  else
    saidas = saidas + valor;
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

std::vector<PeriodoDoFluxo> preverFluxo(engine::Connection& db, const OpcoesPrevisao& o) {
  exigirPeriodo(o.de, o.ate);
  const FiltroDeCodigo f = FiltroDeCodigo::de(o.dimensao, o.codigo);
  std::vector<PeriodoDoFluxo> v = periodos(o);

  // Held from before the opening balance is read until the last row, so that a posting made
  // between the two reads cannot be counted twice or missed.
  const ledger::LeituraConsistente leitura(db);
  Currency saldo = ledger::saldoAoFimDoDia(db, o.dimensao, o.codigo, diaAnterior(o.de));
  // The global dimension has no code column; a constant fills the fourth place so that every row
  // has the same shape.
  Sql sql(std::string("SELECT DataId, Valor, Realizado, ") + (f.coluna() ? f.coluna() : "''") +
          " FROM Lancamentos WHERE DataId >= ");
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
      // The row belongs to a later period. Leaving without advancing the cursor keeps it for the
      // next turn of the outer loop.
      if (chave.compare(0, 8, fim) > 0) break;
      // The SQL range is wider than the rule: a row of transfer type 001 lies in the range of code
      // 00 but does not count there.
      if (!f.pertence(cur->text(3))) continue;
      const std::string estado = text::trim(cur->text(2));
      if (text::equalsNoCase(estado, "N")) continue;
      const Currency valor = Currency::fromCents(cur->integer(1));
      // Reversals move the balance too, so the closing balance equals the opening one plus
      // realizado, previsto and estornos. vencido is already inside previsto and must not be added
      // again.
      saldo = saldo + valor;
      if (text::equalsNoCase(estado, "S")) {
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
