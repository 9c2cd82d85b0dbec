/*
 * Turns a recurrence (weekly, fortnightly, or monthly by day or working day) into dates and
 * records one entry for each. datasDaSerie checks the options and computes the whole list before
 * lancarSerie opens its Lote, so a wrong option raises UsoIncorreto with nothing written. The Lote
 * then runs the entries one by one, gathers the refusals, and at the end keeps them all or, after
 * a refusal or in a simulation, rolls them all back.
 */
#include "relatorios/recorrente.h"

#include "cadastro.h"
#include "falhas.h"
#include "relatorios/previsao.h"

namespace fluxora::cli::relatorios {

namespace {

int diasNoMes(int ano, int mes) {
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : kDias[mes - 1];
}

// A day past the month's end becomes its last day: 31 in February 2027 gives the 28th. `mes` must
// be 1 to 12.
DateTime dia(int ano, int mes, int d) {
  return *DateTime::fromCivil(ano, mes, std::min(d, diasNoMes(ano, mes)));
}

// Easter Sunday of `ano` (the Gregorian computus).
DateTime pascoa(int ano) {
  const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // For 2024 h is 4, l is 5 and m is 0: 123 / 31 gives month 3 and 123 % 31 + 1 gives day 31, so
  // 31 March.
  const int mes = (h + l - 7 * m + 114) / 31, d0 = (h + l - 7 * m + 114) % 31 + 1;
  return *DateTime::fromCivil(ano, mes, d0);
}

bool feriadoNacional(DateTime d) {
  const CivilDate c = d.civil();
  // Pairs of day and month, in that order.
  static const int kFixos[][2] = {{1, 1},   {21, 4}, {1, 5},   {7, 9},
                                  {12, 10}, {2, 11}, {15, 11}, {25, 12}};
  for (const auto& f : kFixos)
    if (c.day == f[0] && c.month == f[1]) return true;
  if (c.day == 20 && c.month == 11 && c.year >= 2024) return true;
  return d.dayNumber() == pascoa(c.year).dayNumber() - 2;  // Good Friday
}

// The N-th working day of a month, or its last one (n 0); the month's last day when it has fewer.
DateTime diaUtilDoMes(int ano, int mes, int n) {
  if (n == 0) {
    DateTime d = dia(ano, mes, 31);
    while (!ehDiaUtil(d)) d = diaAnterior(d);
    return d;
  }
  DateTime d = dia(ano, mes, 1);
  // The first day counts when it is a working day. In May 2027 the 1st is a Saturday, so n = 1
  // starts from 0 and stops on Monday the 3rd.
  for (int achados = ehDiaUtil(d) ? 1 : 0; achados < n;) {
    if (d.civil().day == diasNoMes(ano, mes)) return d;
    d = diaSeguinte(d);
    achados += ehDiaUtil(d);
  }
  return d;
}

void exigir(bool condicao, const std::string& mensagem) {
  if (!condicao) throw UsoIncorreto(mensagem);
}

}  // namespace

bool ehDiaUtil(DateTime d) {
  // 0 is Monday and 6 Sunday; day number 0 falls on a Saturday (5). The second % 7 is for negative
  // day numbers: -6 gives -1, then 6.
  const int64_t desdeSegunda = ((d.dayNumber() + 5) % 7 + 7) % 7;
  return desdeSegunda < 5 && !feriadoNacional(d);
}

std::vector<DateTime> datasDaSerie(const OpcoesRecorrente& o) {
  const DateTime de = o.de.dateOnly(), ate = o.ate.dateOnly();
  exigir(!(ate < de),
         "a data final (" + ate.shortBr() + ") é anterior à inicial (" + de.shortBr() + ")");
  exigir(o.dia >= 0 && o.dia <= 31, "o dia do mês deve estar entre 1 e 31");
  exigir(o.diaUtil >= 0 && o.diaUtil <= 23, "o dia útil do mês deve estar entre 1 e 23");
  std::vector<DateTime> v;
  auto acrescentar = [&](DateTime d) {
    if (d < de || ate < d) return;
    exigir(v.size() < kMaximoDaSerie,
           "a série passaria de " + std::to_string(kMaximoDaSerie) + " lançamentos");
    v.push_back(d);
  };
  if (o.frequencia != Frequencia::mensal) {
    const int64_t passo = o.frequencia == Frequencia::semanal ? 7 : 14;
    for (int64_t n = de.dayNumber(); n <= ate.dayNumber(); n += passo)
      acrescentar(DateTime::fromSeconds(n * 86400));
    return v;
  }
  // Kept apart from the loop's date, so a short month does not shift later ones: a start on 31
  // January gives 28 February, then 31 March.
  const int diaDoMes = o.dia ? o.dia : de.civil().day;
  for (CivilDate c = de.civil(); dia(c.year, c.month, 1) < diaSeguinte(ate);) {
    // The last working day takes precedence over `diaUtil`, and that over the day of the month.
    acrescentar(o.ultimoDiaUtil ? diaUtilDoMes(c.year, c.month, 0)
                : o.diaUtil     ? diaUtilDoMes(c.year, c.month, o.diaUtil)
                                : dia(c.year, c.month, diaDoMes));
    // The year must move first, while the month still reads 12.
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
  // When this is false the rows were rolled back, and the Ids gathered in `r.ids` name no stored
  // entry.
  r.gravado = lote.concluir();
  r.recusas = lote.recusas();
  r.totalDeRecusas = lote.totalDeRecusas();
  return r;
}

}  // namespace fluxora::cli::relatorios
