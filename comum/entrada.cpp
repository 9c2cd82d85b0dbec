/*
 * Turns typed text into amounts, days, numbers, choices and periods, or throws UsoIncorreto.
 * Amounts, days and numbers have their shape checked digit by digit first, and only then go to the
 * conversion, so the conversion sees no stray characters. The period helpers return an empty
 * optional when a form does not fit, which lets lerPeriodo and lerSemana try the next form; the
 * public readers turn the final failure into an exception quoting the text as typed. No state is
 * kept between calls, and today's date comes in as an argument instead of being read from a clock.
 */
#include "comum/entrada.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "comum/falhas.h"
#include "interno/relatorios.h"
#include "interno/texto.h"

namespace fluxora::comum {

namespace {

// The first year a typed day may have: the zero date, 30/12/1899, means "no date" to the ledger.
constexpr int kPrimeiroAno = 1900;

std::string citado(const std::string& texto) {
  return "'" + texto + "'";
}

// The upper bound on length is what keeps the later std::stoi and std::stoll calls from
// overflowing. Callers pass a minimum of at least 1, so an empty piece is refused.
bool algarismos(std::string_view s, size_t minimo, size_t maximo) {
  return s.size() >= minimo && s.size() <= maximo &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1500" or "1.500.000": digits, or groups of three after a first group of one to three.
bool inteirosBr(std::string_view s) {
  const size_t ponto = s.find('.');
  // 19 digits only caps the length; whether the amount fits is decided later by Currency::parse.
  if (ponto == std::string_view::npos) return algarismos(s, 1, 19);
  if (!algarismos(s.substr(0, ponto), 1, 3)) return false;
  // Each step covers a dot and three digits. In "1.500.000" it checks the dots at 1 and 5 and ends
  // at 9, the length; "1.50" fails because its last group has two digits.
  for (size_t i = ponto; i < s.size(); i += 4)
    if (s[i] != '.' || !algarismos(s.substr(i + 1, 3), 3, 3)) return false;
  return true;
}

// The shape of a day: "5/3/2027", "05/03/2027" or "2027-03-05".
bool formaDeDia(std::string_view s) {
  if (s.size() == 10 && s[4] == '-' && s[7] == '-')
    return algarismos(s.substr(0, 4), 4, 4) && algarismos(s.substr(5, 2), 2, 2) &&
           algarismos(s.substr(8, 2), 2, 2);
  // With no first slash, b stays npos and the return stops before using a. A third slash lands in
  // the year piece, which must be four digits, so it is refused.
  const size_t a = s.find('/'), b = a == std::string_view::npos ? a : s.find('/', a + 1);
  return b != std::string_view::npos && algarismos(s.substr(0, a), 1, 2) &&
         algarismos(s.substr(a + 1, b - a - 1), 1, 2) && algarismos(s.substr(b + 1), 4, 4);
}

using reports::Periodicidade;

// The words are listed without accents, which is how palavrasDe leaves the text that is compared.
constexpr const char* kFormasDePeriodo =
    "Formas aceitas: este mes, mes passado, proximo mes (e o mesmo de semana, trimestre e ano), "
    "hoje, ontem, amanha, ultimos 30 dias, proximos 30 dias, 2027-03 ou 03/2027 (um mês), "
    "2027-1 (um trimestre), 2027 (um ano) e um dia";

// The whole number of a text of digits alone, or -1.
int inteiro(std::string_view s, size_t minimo, size_t maximo) {
  return algarismos(s, minimo, maximo) ? std::stoi(std::string(s)) : -1;
}

// A date that does not exist becomes a default DateTime instead of an error, so callers check year
// and month before calling.
DateTime dia(int ano, int mes, int d) {
  return DateTime::fromCivil(ano, mes, d).value_or(DateTime());
}

// The period of `p` that holds the day `d`.
Periodo periodoQueContem(DateTime d, Periodicidade p) {
  const DateTime inicio = reports::inicioDoPeriodo(d, p);
  // The end is the day before the next period starts, so month lengths and leap years need no
  // table: for March, 1 April less a day gives 31 March.
  return {inicio, reports::diaAnterior(reports::proximoPeriodo(inicio, p))};
}

Periodo doAno(int ano) {
  return {dia(ano, 1, 1), dia(ano, 12, 31)};
}

Periodo doTrimestre(int ano, int trimestre) {
  // Quarter 2 starts in month 3 * 2 - 2 = 4 and its last month is 3 * 2 = 6, giving 1 April to 30
  // June.
  const DateTime inicio = dia(ano, 3 * trimestre - 2, 1);
  return {inicio, periodoQueContem(dia(ano, 3 * trimestre, 1), Periodicidade::mes).ate};
}

// A month ("2027-03", "03/2027", "3/2027"), or nothing.
std::optional<Periodo> mesDe(std::string_view t) {
  // Both start at -1, the value inteiro gives for a bad piece, so one range check below refuses
  // both a text of neither form and a malformed one. A full day such as "5/3/2027" ends here too:
  // after the first slash, "3/2027" is not four digits.
  int ano = -1, mes = -1;
  if (t.size() == 7 && t[4] == '-') {
    ano = inteiro(t.substr(0, 4), 4, 4);
    mes = inteiro(t.substr(5), 2, 2);
  } else if (const size_t b = t.find('/'); b != std::string_view::npos) {
    mes = inteiro(t.substr(0, b), 1, 2);
    ano = inteiro(t.substr(b + 1), 4, 4);
  }
  if (ano < 1 || mes < 1 || mes > 12) return std::nullopt;
  return periodoQueContem(dia(ano, mes, 1), Periodicidade::mes);
}

// A quarter ("2027-1" to "2027-4"), or nothing.
std::optional<Periodo> trimestreDe(std::string_view t) {
  if (t.size() != 6 || t[4] != '-') return std::nullopt;
  const int ano = inteiro(t.substr(0, 4), 4, 4), trimestre = inteiro(t.substr(5), 1, 1);
  if (ano < 1 || trimestre < 1 || trimestre > 4) return std::nullopt;
  return doTrimestre(ano, trimestre);
}

std::optional<Periodo> anoDe(std::string_view t) {
  const int ano = inteiro(t, 4, 4);
  if (ano < 1) return std::nullopt;
  return doAno(ano);
}

// An ISO week ("2027-W10"; "2027-S10" too), or nothing: weeks run from Monday, and the first of
// a year is the one that holds its 4 January.
std::optional<Periodo> semanaIsoDe(std::string_view t) {
  // The length is tested first, since t[4] and t[5] are read right after it. Lower case letters
  // matter because lerPeriodo passes text already folded.
  if (t.size() < 7 || t.size() > 8 || t[4] != '-' ||
      (t[5] != 'W' && t[5] != 'w' && t[5] != 'S' && t[5] != 's'))
    return std::nullopt;
  const int ano = inteiro(t.substr(0, 4), 4, 4), semana = inteiro(t.substr(6), 1, 2);
  if (ano < 1 || semana < 1) return std::nullopt;
  const DateTime primeira = reports::inicioDoPeriodo(dia(ano, 1, 4), Periodicidade::semana);
  // In 2027, 4 January is itself a Monday, so week 10 starts 9 * 7 = 63 days later, on 8 March.
  // Week 53 would start on 3 January 2028; its Thursday falls in 2028, so it is refused.
  const DateTime segunda = DateTime::fromSeconds(primeira.seconds() + (semana - 1) * 7 * 86400);
  // A year has 52 or 53 weeks: its weeks' Thursdays fall in it.
  if (DateTime::fromSeconds(segunda.seconds() + 3 * 86400).civil().year != ano) return std::nullopt;
  return periodoQueContem(segunda, Periodicidade::semana);
}

// A text folded as people may type it: lower case, no accents, blanks single.
std::string palavrasDe(const std::string& texto) {
  std::string s;
  // A blank is kept only after a non-blank character, so "Mês   passado" becomes "mes passado" and
  // matches the table in lerPeriodo.
  for (char c : text::foldForSearch(text::trim(texto)))
    if (c != ' ' || (!s.empty() && s.back() != ' ')) s += c;
  return s;
}

// The period of `p` that holds `hoje`, moved by `passo` periods (-1 the one before, 1 the next).
Periodo relativo(DateTime hoje, Periodicidade p, int passo) {
  DateTime inicio = reports::inicioDoPeriodo(hoje, p);
  for (; passo > 0; --passo) inicio = reports::proximoPeriodo(inicio, p);
  // The day before a start always lies in the previous period, whatever its length: from 31 March,
  // one month back goes to 1 March, then 28 February, then 1 February.
  for (; passo < 0; ++passo) inicio = reports::inicioDoPeriodo(reports::diaAnterior(inicio), p);
  return {inicio, reports::diaAnterior(reports::proximoPeriodo(inicio, p))};
}

// These small wrappers share one signature, so that the table in lerPeriodo can hold them as plain
// function pointers.
Periodo diaRelativo(DateTime hoje, int passo) {
  return relativo(hoje, Periodicidade::dia, passo);
}
Periodo semanaRelativa(DateTime hoje, int passo) {
  return relativo(hoje, Periodicidade::semana, passo);
}
Periodo mesRelativo(DateTime hoje, int passo) {
  return relativo(hoje, Periodicidade::mes, passo);
}

Periodo trimestreRelativo(DateTime hoje, int passo) {
  const CivilDate c = hoje.civil();
  // Quarters are counted from year 0 so that a step crosses years by itself: February 2027 less
  // one is 2027 * 4 + 0 - 1 = 8107, which splits into year 2026 and remainder 3, the fourth
  // quarter.
  const int indice = c.year * 4 + (c.month - 1) / 3 + passo;
  return doTrimestre(indice / 4, indice % 4 + 1);
}

Periodo anoRelativo(DateTime hoje, int passo) {
  return doAno(hoje.civil().year + passo);
}

// "ultimos N dias", "proximos N dias": N days ending or beginning today.
std::optional<Periodo> diasDe(const std::string& p, DateTime hoje) {
  for (const char* lado : {"ultimos ", "proximos "}) {
    const std::string l = lado;
    // The 6 is one digit plus the five characters of " dias"; without this length test, the
    // subtraction that cuts out the number could wrap around.
    if (p.rfind(l, 0) != 0 || p.size() < l.size() + 6 || p.compare(p.size() - 5, 5, " dias") != 0)
      continue;
    const int n = inteiro(std::string_view(p).substr(l.size(), p.size() - l.size() - 5), 1, 4);
    if (n < 1) return std::nullopt;
    // Today counts as one of the N days, hence the 1 in both sums: "ultimos 30 dias" starts 29
    // days back, and N = 1 is today alone.
    const int64_t d = hoje.dayNumber();
    if (l == "ultimos ")
      return Periodo{DateTime::fromSeconds((d - n + 1) * 86400), hoje.dateOnly()};
    return Periodo{hoje.dateOnly(), DateTime::fromSeconds((d + n - 1) * 86400)};
  }
  return std::nullopt;
}

// Being noreturn, it can end the readers below without a return after it.
[[noreturn]] void periodoInvalido(const std::string& texto, const std::string& onde,
                                  const char* formas) {
  throw UsoIncorreto("período inválido em " + onde + ": " + citado(texto) + ". " + formas);
}

}  // namespace

Currency lerValor(const std::string& texto, const std::string& onde) {
  const std::string limpo = text::trim(texto);
  // The views below point into limpo, so it must outlive them.
  std::string_view t = limpo;
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const size_t virgula = t.find(',');
  const std::string_view inteiros = t.substr(0, virgula);
  const std::string_view decimais =
      virgula == std::string_view::npos ? std::string_view() : t.substr(virgula + 1);
  // The comma's position is tested, not whether decimais is empty, so that "1500," is refused
  // instead of read as 1500.
  if (!inteirosBr(inteiros) || (virgula != std::string_view::npos && !algarismos(decimais, 1, 2)))
    throw UsoIncorreto(
        "valor inválido em " + onde + ": " + citado(texto) +
        ". Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos), 1.234,56 e -100,00: o ponto "
        "só separa milhares e a vírgula separa os centavos (até duas casas)");
  // Rebuilds the amount in the form Currency::parse is given: "-1.234,56" becomes "-1234.56". A
  // leading "+" is dropped.
  std::string plano = negativo ? "-" : "";
  for (char c : inteiros)
    if (c != '.') plano += c;
  if (!decimais.empty()) plano += "." + std::string(decimais);
  if (auto c = Currency::parse(plano)) return *c;
  throw UsoIncorreto("valor fora do limite em " + onde + ": " + citado(limpo));
}

DateTime lerData(const std::string& texto, const std::string& onde) {
  const std::string t = text::trim(texto);
  // Without a blank, dia is the whole text and the sizes match. "05/03/2027 14:30" leaves a
  // shorter dia with the shape of a day, which earns its own message.
  const std::string dia = t.substr(0, t.find(' '));
  if (dia.size() < t.size() && formaDeDia(dia))
    throw UsoIncorreto("data com hora em " + onde + ": " + citado(texto) +
                       ". O lançamento guarda só o dia: informe " + dia);
  // The shape only counts digits; a day DateTime::parse cannot read falls through to the last
  // throw.
  if (formaDeDia(t)) {
    if (auto d = DateTime::parse(t)) {
      if (d->civil().year < kPrimeiroAno)
        throw UsoIncorreto("data anterior a " + std::to_string(kPrimeiroAno) + " em " + onde +
                           ": " + citado(texto) + ". Confira o ano (05/03/2027)");
      return *d;
    }
  }
  throw UsoIncorreto("data inválida em " + onde + ": " + citado(texto) +
                     ". Formas aceitas: dd/mm/aaaa (05/03/2027) e aaaa-mm-dd (2027-03-05)");
}

int32_t lerNumero(const std::string& texto, const std::string& onde, int64_t minimo,
                  int64_t maximo) {
  const std::string t = text::trim(texto);
  const bool sinal = !t.empty() && (t[0] == '-' || t[0] == '+');
  // 18 digits always fit in a long long, so std::stoll cannot overflow, and the range is then
  // checked on the exact value.
  if (!algarismos(std::string_view(t).substr(sinal ? 1 : 0), 1, 18))
    throw UsoIncorreto("número inválido em " + onde + ": " + citado(texto) +
                       ". Use só algarismos (por exemplo 7)");
  const long long n = std::stoll(t);
  if (n < minimo || n > maximo)
    throw UsoIncorreto("número fora do limite em " + onde + ": " + citado(texto) + " (de " +
                       std::to_string(minimo) + " a " + std::to_string(maximo) + ")");
  // The cast keeps the value only while the caller's bounds stay within int32_t, as the default
  // ones do.
  return static_cast<int32_t>(n);
}

std::string lerTexto(const std::string& texto, const std::string& onde) {
  const size_t p = text::firstUncleanByte(texto);
  if (p == std::string::npos) return texto;
  char byte[8];
  // Through unsigned char, a byte above 0x7F prints as two digits; a negative char would be
  // widened to eight.
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(texto[p]));
  throw UsoIncorreto("texto que não é UTF-8 em " + onde + " (byte " + byte +
                     "): o terminal deve estar em UTF-8");
}

Periodo lerMes(const std::string& texto, const std::string& onde) {
  if (auto p = mesDe(text::trim(texto))) return *p;
  periodoInvalido(texto, onde, "Formas aceitas: 2027-03 e 03/2027");
}

Periodo lerAno(const std::string& texto, const std::string& onde) {
  if (auto p = anoDe(text::trim(texto))) return *p;
  periodoInvalido(texto, onde, "Use o ano com quatro algarismos: 2027");
}

Periodo lerTrimestre(const std::string& texto, const std::string& onde) {
  if (auto p = trimestreDe(text::trim(texto))) return *p;
  periodoInvalido(texto, onde, "Formas aceitas: 2027-1 a 2027-4 (o ano e o trimestre)");
}

Periodo lerSemana(const std::string& texto, const std::string& onde) {
  const std::string t = text::trim(texto);
  if (auto p = semanaIsoDe(t)) return *p;
  // 05/03/2027 is a Friday, so it gives 1 to 7 March.
  if (formaDeDia(t))
    if (auto d = DateTime::parse(t)) return periodoQueContem(*d, Periodicidade::semana);
  periodoInvalido(texto, onde,
                  "Formas aceitas: um dia da semana (05/03/2027 ou 2027-03-05, a semana de "
                  "segunda a domingo que o contém) e 2027-W10 (a semana ISO)");
}

Periodo lerPeriodo(const std::string& texto, DateTime hoje, const std::string& onde) {
  const std::string p = palavrasDe(texto);
  struct Relativo {
    const char* palavras;
    Periodo (*periodo)(DateTime hoje, int passo);
    int passo;
  };
  static const Relativo kRelativos[] = {{"hoje", diaRelativo, 0},
                                        {"ontem", diaRelativo, -1},
                                        {"amanha", diaRelativo, 1},
                                        {"esta semana", semanaRelativa, 0},
                                        {"semana passada", semanaRelativa, -1},
                                        {"proxima semana", semanaRelativa, 1},
                                        {"este mes", mesRelativo, 0},
                                        {"mes passado", mesRelativo, -1},
                                        {"proximo mes", mesRelativo, 1},
                                        {"este trimestre", trimestreRelativo, 0},
                                        {"trimestre passado", trimestreRelativo, -1},
                                        {"proximo trimestre", trimestreRelativo, 1},
                                        {"este ano", anoRelativo, 0},
                                        {"ano passado", anoRelativo, -1},
                                        {"proximo ano", anoRelativo, 1}};
  for (const Relativo& r : kRelativos)
    if (p == r.palavras) return r.periodo(hoje, r.passo);
  if (auto d = diasDe(p, hoje)) return *d;
  // No text fits two of these forms: they differ in length or in the character after the dash.
  for (auto forma : {mesDe, trimestreDe, anoDe, semanaIsoDe})
    if (auto r = forma(p)) return *r;
  if (formaDeDia(p))
    if (auto d = DateTime::parse(p)) return {*d, *d};
  periodoInvalido(texto, onde, kFormasDePeriodo);
}

std::string lerEscolha(const std::string& texto, const std::string& onde,
                       std::initializer_list<const char*> escolhas) {
  std::string lista;
  size_t n = 0;
  for (const char* e : escolhas) {
    if (texto == e) return texto;
    // Separators depend on the position: the first choice gets none, the last " ou ", the others a
    // comma, as in "a, b ou c". n becomes 1 after the first and is then raised inside the
    // expression.
    lista += (n == 0 ? "" : ++n == escolhas.size() ? " ou " : ", ") + std::string(e);
    if (n == 0) n = 1;
  }
  throw UsoIncorreto("valor inválido em " + onde + ": " + citado(texto) + " (use " + lista + ")");
}

}  // namespace fluxora::comum
