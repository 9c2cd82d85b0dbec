/*
 * Works out the dates of a series first and posts them afterwards. datasDaSerie checks the options
 * and returns the dates in ascending order, so a bad range or an overlong series fails before a
 * transaction is opened. lancarSerie then runs one posting per date inside a single Lote, whose
 * concluir settles the fate of them all.
 */
#include "relatorios/recorrente.h"

#include "comum/cadastro.h"
#include "comum/falhas.h"
#include "comum/saida.h"
#include "interno/relatorios.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

using reports::diaAnterior;
using reports::diaSeguinte;

int diasNoMes(int ano, int mes) {
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : kDias[mes - 1];
}

// Lowers a day the month lacks to its last one: day 31 of February 2027 gives the 28th. Callers
// pass 31 to mean the end of any month.
DateTime dia(int ano, int mes, int d) {
  return *DateTime::fromCivil(ano, mes, std::min(d, diasNoMes(ano, mes)));
}

// The N-th working day of a month, or its last one (n 0); the last one too when the month has
// fewer than N.
DateTime diaUtilDoMes(const calendario::CalendarioBancario& c, int ano, int mes, int n) {
  const DateTime ultimo = c.diaUtilAnterior(dia(ano, mes, 31));
  if (n == 0) return ultimo;
  DateTime d = c.proximoDiaUtil(dia(ano, mes, 1));
  for (int achados = 1; achados < n && d < ultimo; ++achados) d = c.proximoDiaUtil(diaSeguinte(d));
  return d;
}

void exigir(bool condicao, const std::string& mensagem) {
  if (!condicao) throw UsoIncorreto(mensagem);
}

}  // namespace

std::vector<DateTime> datasDaSerie(const OpcoesRecorrente& o) {
  const DateTime de = o.de.dateOnly(), ate = o.ate.dateOnly();
  exigir(!(ate < de),
         "a data final (" + ate.shortBr() + ") é anterior à inicial (" + de.shortBr() + ")");
  exigir(o.dia >= 0 && o.dia <= 31, "o dia do mês deve estar entre 1 e 31");
  exigir(o.diaUtil >= 0 && o.diaUtil <= 23, "o dia útil do mês deve estar entre 1 e 23");
  std::vector<DateTime> v;
  // Monthly candidates can fall outside the range at either end: from 10 March with day 5, 5 March
  // is dropped and 5 April is the first date.
  auto acrescentar = [&](DateTime d) {
    if (d < de || ate < d) return;
    exigir(v.size() < kMaximoDaSerie,
           "a série passaria de " + milharesBr(kMaximoDaSerie) + " lançamentos");
    v.push_back(d);
  };
  if (o.frequencia != Frequencia::mensal) {
    const int64_t passo = o.frequencia == Frequencia::semanal ? 7 : 14;
    for (int64_t n = de.dayNumber(); n <= ate.dayNumber(); n += passo)
      acrescentar(DateTime::fromSeconds(n * 86400));
    return v;
  }
  const int diaDoMes = o.dia ? o.dia : de.civil().day;
  // Goes on while the month's first day is not after `ate`, whatever day the month's candidate
  // falls on.
  for (CivilDate c = de.civil(); dia(c.year, c.month, 1) < diaSeguinte(ate);) {
    acrescentar(o.ultimoDiaUtil ? diaUtilDoMes(o.calendario, c.year, c.month, 0)
                : o.diaUtil     ? diaUtilDoMes(o.calendario, c.year, c.month, o.diaUtil)
                                : dia(c.year, c.month, diaDoMes));
    // The year moves before the month does: December adds one here, and 12 % 12 + 1 then gives
    // January.
    c.year += c.month == 12;
    c.month = c.month % 12 + 1;
  }
  return v;
}

ResultadoSerie lancarSerie(Fluxora& fx, engine::Connection& db, const OpcoesRecorrente& o) {
  ResultadoSerie r;
  r.datas = datasDaSerie(o);
  Lote lote(db, o.simular);
  for (size_t i = 0; i < r.datas.size() && lote.continuar(); ++i) {
    const DateTime d = r.datas[i];
    lote.executar(static_cast<int64_t>(i + 1), [&] {
      try {
        r.ids.push_back(fx.FazerLancamentoFX(d, d, o.valor, o.historico, o.conta, o.tipo, o.centro,
                                             o.parceiro, o.documento)
                            .Id());
      } catch (const FluxoraError& e) {
        nomearCadastroDoLancamento(e, {o.conta, o.tipo, o.centro, o.parceiro});
      }
    });
  }
  // After a rollback `ids` still holds the numbers handed out during the run; `gravado` tells
  // whether those entries exist.
  r.gravado = lote.concluir();
  r.recusas = lote.recusas();
  r.totalDeRecusas = lote.totalDeRecusas();
  return r;
}

}  // namespace fluxora::relatorios
