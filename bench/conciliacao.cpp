/*
 * Builds a bank statement out of a ledger's own forecasts and times its reading, import, matching
 * and settlement. The forecasts are read back from a ledger kept between runs, turned into OFX
 * text with a fixed random seed, and written to disk. Each measurement then works on a fresh copy
 * of that ledger, because importing and settling change it. The steps depend on one another:
 * login, read, import, match, apply. Two ledger sizes are measured with the same number of lines,
 * and the results become a table and two verdicts.
 */
#include "conciliacao.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

#include "estacao.h"
#include "fluxora/conciliacao.h"
#include "fluxora/fluxora.h"
#include "razao.h"

namespace fluxora::bench {

namespace {

// The day is a day number, so shifts of a few days are plain additions; the amount is in signed
// cents, negative for money going out.
struct Previsto {
  int64_t dia, centavos;
};

// The forecasts of the ledger, by Id (Ids from 1).
std::vector<Previsto> previstos(const std::string& path) {
  engine::OpenOptions o;
  o.path = path;
  // This connection closes on return, before medir logs in to the working copy.
  auto db = engine::open(o);
  std::vector<Previsto> r;
  for (auto c = db->open(engine::Sql("SELECT Data, Valor FROM Lancamentos ORDER BY Id"));
       c->next();)
    r.push_back({DateTime::parseIso(c->text(0))->dayNumber(), c->integer(1)});
  return r;
}

// Inverse of dayNumber(): a day number times 86400 seconds, written as yyyymmdd, the date form the
// OFX text uses.
std::string dia(int64_t d) {
  return DateTime::fromSeconds(d * 86400).yyyymmdd();
}

// A statement of `linhas` lines of the forecasts' account: most of them one forecast each, a
// few days off its day; some two forecasts of a sign in one line; some fees nobody forecast.
std::string extrato(const std::vector<Previsto>& ps, int64_t linhas) {
  // The fixed seed makes the same forecasts and line count give the same statement on each run of
  // the same build.
  std::mt19937_64 rng(2027);
  auto faixa = [&](int64_t a, int64_t b) {
    return std::uniform_int_distribution<int64_t>(a, b)(rng);
  };
  std::vector<std::pair<int64_t, int64_t>> v;  // day, amount
  // One short of the forecasts, since each index drawn is also used with its successor: with 5
  // forecasts the indexes are 0 to 3, and ps[4] is reached only as the second of a pair.
  std::vector<size_t> ordem(ps.size() - 1);
  std::iota(ordem.begin(), ordem.end(), 0);
  std::shuffle(ordem.begin(), ordem.end(), rng);
  // A forecast taken as the second of a pair can still come up later in the shuffled order; this
  // mark keeps it from being used twice.
  std::vector<bool> usado(ps.size());
  // Once the forecasts run out, the rest are fees.
  for (auto i = ordem.begin(); static_cast<int64_t>(v.size()) < linhas;) {
    while (i != ordem.end() && usado[*i]) ++i;
    // About 5 draws in 100 give a fee of 1.00 to 50.00 going out, on the day of some random
    // forecast. No forecast is marked as used for it.
    if (i == ordem.end() || faixa(0, 99) >= 95) {
      v.push_back({ps[faixa(0, int64_t(ps.size()) - 1)].dia, -faixa(100, 5000)});
      continue;
    }
    const Previsto &p = ps[*i], &q = ps[*i + 1];
    usado[*i] = true;
    // About one time in ten the next forecast by Id joins in, if it is still free and has the same
    // sign.
    if (faixa(0, 99) < 10 && !usado[*i + 1] && (p.centavos < 0) == (q.centavos < 0)) {
      usado[*i + 1] = true;
      // The joined line falls a day after the second forecast: -2500 cents on day 100 and -1500 on
      // day 101 become -4000 on day 102.
      v.push_back({q.dia + 1, p.centavos + q.centavos});
    } else {
      v.push_back({p.dia + faixa(-3, 3), p.centavos});
    }
  }
  // By day, then amount. The statement's period and closing date below are taken from the first
  // and last elements, so the order matters and there must be at least one line.
  std::sort(v.begin(), v.end());
  std::string s =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
      "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n"
      "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>" +
      dia(v.back().first) +
      "<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS>"
      "<CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>001<ACCTID>1-1"
      "<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n<BANKTRANLIST><DTSTART>" +
      dia(v.front().first) + "<DTEND>" + dia(v.back().first) + "\r\n";
  // The closing balance is the sum of the lines, starting from zero; the counter gives each line a
  // distinct FITID (B1, B2...).
  int64_t saldo = 0, n = 0;
  for (const auto& [d, c] : v) {
    saldo += c;
    const std::string k = std::to_string(++n);
    s += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>" + dia(d) + "<TRNAMT>" +
         Currency::fromCents(c).toString() + "<FITID>B" + k + "<NAME>LINHA DO BANCO " + k +
         "</STMTTRN>\r\n";
  }
  return s + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + Currency::fromCents(saldo).toString() +
         "<DTASOF>" + dia(v.back().first) +
         "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

double cronometrar(const std::function<void()>& f) {
  const double t0 = agora();
  f();
  return agora() - t0;
}

// Times are in seconds. Lines with at least one proposal cover the whole statement, while certas
// counts what was settled in the fortnight, so the two are not a ratio.
struct Medida {
  int64_t previstos, linhas;
  double leitura, importacao, casamento, aplicacao;
  size_t comSugestao, certas;
};

// Runs the whole sequence for one ledger size. Only the four operations are timed; building,
// copying, generating and logging in are not.
Medida medir(const std::string& dir, int64_t nPrevistos, int64_t nLinhas) {
  const std::string base = dir + "/conciliacao-" + std::to_string(nPrevistos) + ".db";
  if (!std::filesystem::exists(base)) criarRazaoDePrevisoes(base, nPrevistos, 365);
  const std::string trabalho = dir + "/conciliacao-trabalho.db";
  // The side files go too: a WAL left by an earlier run does not belong to the new copy.
  for (const char* sufixo : {"", "-wal", "-shm"}) std::filesystem::remove(trabalho + sufixo);
  std::filesystem::copy_file(base, trabalho);
  const std::string arquivo = dir + "/extrato-" + std::to_string(nLinhas) + ".ofx";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(arquivo, std::ios::binary) << extrato(previstos(base), nLinhas);

  Medida m{nPrevistos, nLinhas, 0, 0, 0, 0, 0, 0};
  Fluxora fx;
  fx.InicializarFX(trabalho, kLogin, kSenha);
  ExtratoLido e;
  m.leitura = cronometrar([&] { e = LerExtratoOfx(arquivo); });
  m.importacao = cronometrar([&] { CConciliacao::ImportarExtrato(e, kContaDasPrevisoes); });
  FiltroDoExtrato f;
  f.CodConta = kContaDasPrevisoes;
  std::vector<LinhaDoExtrato> ls;
  m.casamento = cronometrar([&] { ls = CConciliacao::LinhasDoExtrato(f); });
  for (const LinhaDoExtrato& l : ls) m.comSugestao += !l.Sugestoes.empty();
  // Applied over a fortnight of the statement: every settlement moves its entry among the
  // account's rows of those days, through the settlement operation, one transaction each.
  f.De = ls.front().Data;
  // Fourteen days after the first line returned: a first line on the 3rd gives an end on the 17th.
  f.Ate = DateTime::fromSeconds((f.De.dayNumber() + 14) * 86400);
  ResultadoDaAplicacao r;
  m.aplicacao = cronometrar([&] { r = CConciliacao(fx).AplicarConciliacao(f); });
  m.certas = r.Aplicadas.size();
  return m;
}

}  // namespace

void conciliacao(const std::string& dir, bool quick, std::vector<std::string>& metas) {
  std::printf("\n## Bank reconciliation: a statement against the account's open forecasts\n\n");
  std::printf(
      "One account holds every forecast, spread over a year; the statement's lines are mostly "
      "one forecast each a few days off, some two forecasts in one line, some fees nobody "
      "forecast. Matching is every line's proposals (LinhasDoExtrato); applying settles what is "
      "certain among the lines of the statement's first fortnight, each line in a transaction of "
      "its own through the settlement operation.\n\n");
  std::printf(
      "| forecasts | lines | read OFX | import | match | per line | lines with proposals | "
      "applied in a fortnight | apply | per settled line |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  // The smaller ledger has as many forecasts as the statement has lines, so forecasts may run out
  // there and fees fill the rest.
  const int64_t grande = quick ? 10000 : 100000, linhas = quick ? 1000 : 10000;
  std::vector<Medida> ms;
  for (int64_t n : {grande / 10, grande}) ms.push_back(medir(dir, n, linhas));
  // The time per settled line divides by at least 1, so a run that settles nothing still prints a
  // number.
  for (const Medida& m : ms)
    std::printf(
        "| %lld | %lld | %.2f s | %.2f s | %.2f s | %.0f µs | %zu | %zu | %.2f s | %.2f ms |\n",
        static_cast<long long>(m.previstos), static_cast<long long>(m.linhas), m.leitura,
        m.importacao, m.casamento, m.casamento / m.linhas * 1e6, m.comSugestao, m.certas,
        m.aplicacao, m.aplicacao / std::max<size_t>(1, m.certas) * 1e3);
  const Medida& m = ms.back();
  // Larger ledger over smaller: 0.4 s growing to 1.0 s gives 2.5x, within the limit of 5.
  const double porLinha = ms[1].casamento / ms[0].casamento;
  char b[256];
  std::snprintf(b, sizeof b, "%-58s %6.2f s (at most %.1f s) %s",
                ("matching " + std::to_string(m.linhas) + " lines against " +
                 std::to_string(m.previstos) + " forecasts")
                    .c_str(),
                m.casamento, 10.0, m.casamento <= 10.0 ? "met" : "NOT MET");
  std::printf("\n  => %s\n", b);
  // Stored as a string of its own before the buffer is reused for the second verdict.
  metas.push_back(b);
  // The printed limit, 10.0 / 2, and the 5.0 of the comparison are the same bound and must change
  // together.
  std::snprintf(b, sizeof b, "%-58s %6.2fx (at most %.1fx) %s",
                "matching: ten times the forecasts, the same lines", porLinha, 10.0 / 2,
                porLinha <= 5.0 ? "met" : "NOT MET");
  std::printf("  => %s\n", b);
  metas.push_back(b);
}

}  // namespace fluxora::bench
