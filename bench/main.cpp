// fluxora_bench: builds ledgers of growing size on real database files (and with --postgres on a
// PostgreSQL server too) and measures the operations side by side, printing each figure and
// each ratio with the ledger sizes.
//
//   fluxora_bench [--quick] [--dir DIR] [--postgres URI]
//                 [--only historia,operacoes,deslocamento,baixa,servidor,verificacao,cifra,
//                         estacoes,automacao,relatorios,leitura,cursor,importacao,conciliacao]
//
// With --postgres (a database on a server whose role may create databases), the history, shift,
// moved-settlement and workstation groups run on both engines in one run, and the server group
// sets a posting on the server beside the same on a file; the server's ledgers are databases
// named after their shapes, kept between runs like the files.
//
// Samples of the things compared are taken in turns (A, B, A, B...), so that the drift of a
// shared machine falls on both sides of a ratio.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "automacao.h"
#include "comum/json.h"
#include "conciliacao.h"
#include "estacao.h"
#include "fluxora/baixa.h"
#include "fluxora/fluxora.h"
#include "fluxora/transferencia.h"
#include "fluxora/variant.h"
#include "frame/session.h"
#include "ledger/saldos.h"
#include "ledger/verificacao.h"
#include "razao.h"

namespace fluxora::bench {
namespace {

using engine::Sql;

// The choices of the command line. An empty postgres leaves the runs on files alone.
struct Config {
  bool quick = false;
  std::string dir;
  std::string postgres;  // a server database's URI: the server's groups run there too
  std::set<std::string> only;
  // With no --only the set is empty and every group is wanted.
  bool quer(const std::string& g) const { return only.empty() || only.count(g); }
};

// The engine a group runs on.
struct Motor {
  bool servidor;
  const char* nome;
};
constexpr Motor kArquivo{false, "file"}, kServidor{true, "PostgreSQL server"};

// The URI of database `nome` on the server `base` names.
std::string naBase(const std::string& base, const std::string& nome) {
  // The search starts past "://", so the slash found is the one before the database name. The new
  // name replaces what lies between it and the '?', and the parameters are kept. The URI must have
  // that slash, even if no name follows it.
  const size_t slash = base.find('/', base.find("://") + 3);
  const size_t q = base.find('?', slash);
  return base.substr(0, slash + 1) + nome + (q == std::string::npos ? "" : base.substr(q));
}
// The database a server URI names.
std::string bancoDe(const std::string& uri) {
  const size_t slash = uri.find('/', uri.find("://") + 3);
  // Without a '?' the length comes from npos and is huge; substr cuts it at the end of the string,
  // which is the wanted result.
  return uri.substr(slash + 1, uri.find('?', slash) - slash - 1);
}

// For an even count this is the upper of the two middle values: 14 samples give index 7, and 2
// samples give the larger one. The quick runs that take two samples therefore report the slower.
double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string ms(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f ms", s * 1000);
  return b;
}
std::string milhares(int64_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

// The verdicts, printed again at the end.
std::vector<std::string> resumo;
void meta(const std::string& nome, double razao, double limite, bool menorMelhor,
          const char* unidade = "x") {
  const bool ok = menorMelhor ? razao <= limite : razao >= limite;
  char b[256];
  std::snprintf(b, sizeof b, "%-58s %6.2f%s (%s %.1f%s) %s", nome.c_str(), razao, unidade,
                menorMelhor ? "at most" : "at least", limite, unidade, ok ? "met" : "NOT MET");
  std::printf("  => %s\n", b);
  resumo.push_back(b);
}

std::unique_ptr<engine::Connection> abrir(const std::string& path, const std::string& senha = "") {
  engine::OpenOptions o;
  o.path = path;
  o.password = senha;
  return engine::open(o);
}

// Runs a statement on the server's database that creates and drops the others.
int64_t naAdministracao(const Config& c, const std::string& sql, const std::string& valor = "") {
  // A connection is opened for each call and closed on return, so none stays on the administration
  // database between steps.
  auto db = abrir(c.postgres);
  Sql s(sql);
  // The value is bound at the end of the text, so a statement that takes one must stop right where
  // it belongs, as in "datname = ".
  if (!valor.empty()) s.bind(valor);
  // Text that starts with SELECT, in capitals, is read through a cursor and gives its first
  // column; other statements give what execute returns. The query must yield a row, as next() is
  // not tested.
  if (sql.rfind("SELECT", 0) != 0) return db->execute(s);
  auto cur = db->open(s);
  cur->next();
  return cur->integer(0);
}

// Waits (up to 10 s) until no session is connected to `banco`: the workstations' sessions end with
// their processes, and the server takes a moment to see them go.
void esperarQueSaiam(const Config& c, const std::string& banco) {
  for (int i = 0; i < 200; ++i) {
    if (naAdministracao(c, "SELECT count(*) FROM pg_stat_activity WHERE datname = ", banco) == 0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The server's ledger of one shape: a database built once (under a name of its own, renamed when
// whole) and kept between runs.
std::string razaoNoServidor(const Config& c, const std::string& nome, const Forma& f) {
  // PostgreSQL does not accept a hyphen in an unquoted name, and the name is pasted unquoted into
  // the statements below: "historia-2000" becomes "bench_historia_2000".
  std::string banco = "bench_" + nome;
  for (char& ch : banco)
    if (ch == '-') ch = '_';
  if (naAdministracao(c, "SELECT count(*) FROM pg_database WHERE datname = ", banco) == 0) {
    const double t0 = agora();
    // Left behind if an earlier run stopped while building; CREATE DATABASE would fail on the same
    // name.
    naAdministracao(c, "DROP DATABASE IF EXISTS " + banco + "_construcao");
    // PostgreSQL lets a new database differ from its template in locale and encoding only when it
    // is copied from template0. The C locale compares text byte by byte.
    naAdministracao(c, "CREATE DATABASE " + banco +
                           "_construcao TEMPLATE template0 LOCALE 'C' ENCODING 'UTF8'");
    criarRazao(naBase(c.postgres, banco + "_construcao"), f);
    // The final name appears only once the build is whole, so finding it in pg_database is enough
    // on later runs. PostgreSQL refuses to rename a database with open sessions, so criarRazao
    // must have closed its own by now.
    naAdministracao(c, "ALTER DATABASE " + banco + "_construcao RENAME TO " + banco);
    std::printf("  (built %s on the server: %s rows in %.1f s)\n", banco.c_str(),
                milhares(f.antes + f.depois).c_str(), agora() - t0);
    std::fflush(stdout);
  }
  return naBase(c.postgres, banco);
}

// Builds the ledger file once per shape and password (kept between runs in the same folder).
std::string razao(const Config& c, const std::string& nome, const Forma& f,
                  const std::string& senha = "", const Motor& m = kArquivo) {
  // The ledger is looked up by name alone and its shape is not compared, so nome must tell apart
  // whatever changes in f or senha. Groups that use the same name must ask for the same shape, as
  // historia and operacoes do, and verificacao and relatorios. On the server senha is not used.
  if (m.servidor) return razaoNoServidor(c, nome, f);
  const std::string path = c.dir + "/" + nome + ".db";
  if (!std::filesystem::exists(path)) {
    const double t0 = agora();
    // Built under a temporary name, so that a build cut short is not taken for a finished ledger
    // by the next run.
    criarRazao(path + ".tmp", f, senha);
    // The write-ahead log and its index are tied to the database by file name, so any that remain
    // must be renamed along with it.
    for (const char* ext : {"", "-wal", "-shm"})
      if (std::filesystem::exists(path + ".tmp" + ext))
        std::filesystem::rename(path + ".tmp" + ext, path + ext);
    std::printf("  (built %s: %s rows in %.1f s)\n", nome.c_str(),
                milhares(f.antes + f.depois).c_str(), agora() - t0);
    std::fflush(stdout);
  }
  return path;
}

// One posting on `e` at the cut date of the ledger, timed; then taken back out (untimed, on the
// workstation's own connection, as a second writer would empty its page cache) so the next
// sample meets the same ledger.
double lancarEDesfazer(Estacao& e, const Forma& f, const Codigos& c) {
  const DateTime d = dataCorte(f);
  double t = 0;
  e.executar([&](Fluxora& fx) {
    // The clock is read inside the task, so the hand-over between the two threads is not counted.
    const double t0 = agora();
    const CLancamento l = fx.FazerLancamentoFX(d, d, *Currency::parse(c.valor), "BENCH", c.conta,
                                               c.tipo, c.centro, c.parceiro);
    t = agora() - t0;
    desfazerLancamento(requireDatabase(FX_ERRO_NAO_INICIALIZADO), l.Id());
  });
  return t;
}

// The verification must find nothing on a ledger built by the benchmarks: the bulk builder keeps
// the invariant.
void conferir(engine::Connection& db, const std::string& nome) {
  // A wrong balance ends the whole run with status 2, whereas a FluxoraError caught in main gives
  // 1. Going on would print figures for a ledger that does not hold what the operations rely on.
  const ledger::ResultadoVerificacao r = ledger::verificarSaldos(db, 5);
  if (r.linhasDivergentes != 0) {
    std::fprintf(stderr, "%s: %lld rows with wrong balances\n", nome.c_str(),
                 static_cast<long long>(r.linhasDivergentes));
    std::exit(2);
  }
}

// Goal 1: the cost of a posting does not follow the history before it.
void historia(const Config& c, const Motor& m) {
  std::printf("\n## Posting cost against the history before it (100 rows after the entry), %s\n\n",
              m.nome);
  // Only the history before the entry grows; the 100 rows after it stay the same, so that the cost
  // of shifting them does not vary with the size. The goal compares the two ends: in the full run,
  // 200,000 rows against 2,000.
  const std::vector<int64_t> tamanhos =
      c.quick ? std::vector<int64_t>{2000, 20000} : std::vector<int64_t>{2000, 20000, 200000};
  const int amostras = c.quick ? 11 : 41;
  const std::vector<const Codigos*> tipos = {&lancamentoFolha(), &lancamentoIntermediario(),
                                             &lancamentoTopo()};
  // One ledger with two connections: e posts on its own thread, manut reads and verifies on this
  // one. The station is held by pointer because it can be neither copied nor moved, and the vector
  // must move its elements.
  struct Razao {
    Forma f;
    std::string path;
    std::unique_ptr<Estacao> e;
    std::unique_ptr<engine::Connection> manut;
  };
  std::vector<Razao> rs;
  for (int64_t n : tamanhos) {
    Razao r;
    r.f = Forma{n, 100, 100};
    r.path = razao(c, "historia-" + std::to_string(n), r.f, "", m);
    r.manut = abrir(r.path);
    conferir(*r.manut, r.path);
    r.e = std::make_unique<Estacao>(r.path, "");
    rs.push_back(std::move(r));
  }
  // [kind][size] posting times; and the balance read alone, by index look-ups and row by row.
  std::map<std::string, std::vector<std::vector<double>>> lanc, leitura, linhaALinha;
  // The lists are sized beforehand because the loops below index them by ledger. The codes' names
  // serve as keys, so they must differ.
  for (const Codigos* k : tipos) {
    lanc[k->nome].resize(rs.size());
    leitura[k->nome].resize(rs.size());
    linhaALinha[k->nome].resize(rs.size());
  }
  for (Razao& r : rs) lancarEDesfazer(*r.e, r.f, lancamentoFolha());  // warm-up
  // The size is the innermost loop, so that the two times that form a ratio are taken close
  // together.
  for (int s = 0; s < amostras; ++s)
    for (const Codigos* k : tipos)
      for (size_t i = 0; i < rs.size(); ++i) {
        Razao& r = rs[i];
        lanc[k->nome][i].push_back(lancarEDesfazer(*r.e, r.f, *k));
        auto ler = [&] {
          const double t0 = agora();
          ledger::ParQrySerialESaldos(*r.manut, k->parceiro, k->centro, k->conta, k->tipo,
                                      dataCorte(r.f));
          return agora() - t0;
        };
        ler();  // the posting's connection wrote meanwhile: both ways are timed on a warm cache
        leitura[k->nome][i].push_back(ler());
        if (s < 5) {  // row by row is slow on long histories: a few samples
          // With a limit of 0 the read makes no index look-ups by balance and goes row by row. The
          // call hands back the former limit, which must be restored or the next samples would be
          // read the slow way too.
          const int antes = ledger::limitarBuscasPorSaldo(0);
          linhaALinha[k->nome][i].push_back(ler());
          ledger::limitarBuscasPorSaldo(antes);
        }
      }
  std::printf("| entry's codes | rows before |");
  std::printf(
      " posting (median) | balance read | balance read row by row |\n|---|---|---|---|---|\n");
  for (const Codigos* k : tipos)
    for (size_t i = 0; i < rs.size(); ++i)
      std::printf("| %s (%s, %s, %s) | %s | %s | %s | %s |\n", k->nome, k->conta.c_str(),
                  k->tipo.c_str(), k->centro.c_str(), milhares(rs[i].f.antes).c_str(),
                  ms(mediana(lanc[k->nome][i])).c_str(), ms(mediana(leitura[k->nome][i])).c_str(),
                  ms(mediana(linhaALinha[k->nome][i])).c_str());
  std::printf("\n");
  // Each kind of entry gets its own goal: the median on the longest history may be at most twice
  // the one on the shortest.
  for (const Codigos* k : tipos)
    meta(std::string(m.nome) + ": posting, " + k->nome + ", " + milhares(rs.back().f.antes) +
             " vs " + milhares(rs.front().f.antes) + " rows before",
         mediana(lanc[k->nome].back()) / mediana(lanc[k->nome].front()), 2.0, true);
}

// Every operation of the facade against the history before it, on the codes of a top-level
// account, type and centre without rows of their own (the costliest balances to read). Each
// sample leaves the ledger as it found it: what an operation wrote is deleted by the operation
// that undoes it, or taken out by the bench aid.
struct Operacao {
  const char* nome;
  // Runs the operation once on `fx` at the date `d`; returns its time alone.
  std::function<double(Fluxora& fx, DateTime d)> medir;
};

double cronometrar(const std::function<void()>& f) {
  const double t0 = agora();
  f();
  return agora() - t0;
}

// Takes out the rows from `primeiro` on (the ones a sample wrote), latest first.
void desfazerDesde(int32_t primeiro) {
  // Counts down over the Ids up to the present maximum, so it fits only while nobody else writes
  // to this ledger. With primeiro 2101 and a maximum of 2104 it takes out 2104, 2103, 2102 and
  // 2101. It must run on the workstation's thread, inside a task, because the connection belongs
  // to that thread.
  engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
  auto cur = db.open(Sql("SELECT max(Id) FROM Lancamentos"));
  cur->next();
  const int32_t ultimo = static_cast<int32_t>(cur->integer(0));
  // The cursor is closed before the deletions begin on the same connection.
  cur.reset();
  for (int32_t id = ultimo; id >= primeiro; --id) desfazerLancamento(db, id);
}

// Builds the table of timed operations out of a few helpers. The closures outlive this call, so
// they copy the helpers they use; k is held by reference and must therefore refer to an object
// that lives on after the return. Each closure does its preparation and its cleaning up outside
// the clock.
std::vector<Operacao> operacoesDaFachada() {
  const Codigos& k = lancamentoTopo();
  auto lancar = [&k](Fluxora& fx, DateTime d) {
    return fx.FazerLancamentoFX(d, d, *Currency::parse(k.valor), "BENCH", k.conta, k.tipo, k.centro,
                                k.parceiro);
  };
  auto transferir = [](Fluxora& fx, DateTime d) {
    CTransferencia pedido;
    pedido.CodContaOrigem("4.01.01");
    pedido.CodContaDestino("1.01.01");
    pedido.Valor(*Currency::parse("250.00"));
    pedido.DataDaTransferencia(d);
    pedido.HistoricoSaida("BENCH SAIDA");
    pedido.HistoricoEntrada("BENCH ENTRADA");
    return fx.FazerTransferenciaFX(pedido);
  };
  // Settles an entry (posted or the first half of a transfer) and takes the rows out again.
  auto baixar = [](int32_t tipo, int dias, const char* valor,
                   const std::function<CLancamento(Fluxora&, DateTime)>& criar) {
    // valor is copied as a bare pointer, so it must be a string literal or nullptr; criar is
    // copied whole. A null valor settles the full amount of the entry.
    return [=](Fluxora& fx, DateTime d) {
      const CLancamento l = criar(fx, d);
      CBaixa b;
      b.IdLancamento(l.Id());
      b.IdConcorrencia(l.IdConcorrencia());
      b.TipoBaixa(tipo);
      // Days become seconds: 3 days later adds 259,200 to the date.
      b.DataRealizacao(Variant(DateTime::fromSeconds(d.seconds() + 86400 * dias)));
      b.ValorBaixado(valor ? *Currency::parse(valor) : l.Valor());
      const double t = cronometrar([&] { fx.BaixarLancamentoFX(b); });
      desfazerDesde(l.Id());  // the entry, or both halves of a transfer
      return t;
    };
  };
  // Lets baixar settle a transfer as if it were a single entry, by handing it the first of the two
  // rows.
  auto metade = [transferir](Fluxora& fx, DateTime d) { return transferir(fx, d)[0]; };
  return {
      {"FazerLancamentoFX",
       [=](Fluxora& fx, DateTime d) {
         CLancamento l;
         const double t = cronometrar([&] { l = lancar(fx, d); });
         // The deletion needs the version number that came with the posting, so the result is kept
         // from inside the timed call.
         fx.ExcluirLancamentoFX(l.Id(), l.IdConcorrencia());
         return t;
       }},
      {"ExcluirLancamentoFX",
       [=](Fluxora& fx, DateTime d) {
         // The posting is only preparation here. The timed deletion already brings the ledger
         // back, so nothing is left to undo.
         const CLancamento l = lancar(fx, d);
         return cronometrar([&] { fx.ExcluirLancamentoFX(l.Id(), l.IdConcorrencia()); });
       }},
      {"FazerTransferenciaFX",
       [=](Fluxora& fx, DateTime d) {
         std::vector<CLancamento> par;
         const double t = cronometrar([&] { par = transferir(fx, d); });
         fx.ExcluirLancamentoFX(par[0].Id(), par[0].IdConcorrencia());
         return t;
       }},
      {"ExcluirLancamentoFX (a transfer)",
       [=](Fluxora& fx, DateTime d) {
         const std::vector<CLancamento> par = transferir(fx, d);
         return cronometrar([&] { fx.ExcluirLancamentoFX(par[0].Id(), par[0].IdConcorrencia()); });
       }},
      {"EstornarLancamentoFX",
       [=](Fluxora& fx, DateTime d) {
         const CLancamento l = lancar(fx, d);
         const double t = cronometrar(
             [&] { fx.EstornarLancamentoFX("ESTORNO BENCH", l.Id(), l.IdConcorrencia()); });
         // Starts at the entry's own Id, so that rows added by the reversal go together with the
         // entry.
         desfazerDesde(l.Id());
         return t;
       }},
      {"EstornarLancamentoFX (a transfer)",
       [=](Fluxora& fx, DateTime d) {
         const std::vector<CLancamento> par = transferir(fx, d);
         const double t = cronometrar([&] {
           fx.EstornarLancamentoFX("ESTORNO BENCH", par[0].Id(), par[0].IdConcorrencia());
         });
         desfazerDesde(par[0].Id());
         return t;
       }},
      {"BaixarLancamentoFX (total, same day)", baixar(BAIXA_TOTAL, 0, nullptr, lancar)},
      {"BaixarLancamentoFX (total, 3 days later)", baixar(BAIXA_TOTAL, 3, nullptr, lancar)},
      {"BaixarLancamentoFX (partial, 3 days later)", baixar(BAIXA_PARCIAL, 3, "30.00", lancar)},
      {"BaixarLancamentoFX (not realised)", baixar(BAIXA_NAO_REALIZADO, 0, nullptr, lancar)},
      {"BaixarLancamentoFX (a transfer, total)", baixar(BAIXA_TOTAL, 0, nullptr, metade)},
  };
}

void operacoes(const Config& c) {
  std::printf("\n## Every operation against the history before it (100 rows after the entry)\n\n");
  // The middle size is left out of the full run, since every operation is judged on the two
  // extremes alone.
  const std::vector<int64_t> tamanhos =
      c.quick ? std::vector<int64_t>{2000, 20000} : std::vector<int64_t>{2000, 200000};
  const int amostras = c.quick ? 7 : 25;
  const std::vector<Operacao> ops = operacoesDaFachada();
  struct Razao {
    Forma f;
    std::unique_ptr<Estacao> e;
    std::vector<std::vector<double>> t;
  };
  std::vector<Razao> rs;
  for (int64_t n : tamanhos) {
    Razao r;
    r.f = Forma{n, 100, 100};
    r.e = std::make_unique<Estacao>(razao(c, "historia-" + std::to_string(n), r.f), "");
    r.t.resize(ops.size());
    rs.push_back(std::move(r));
  }
  // Runs one round more than amostras and drops round 0: the full run does 26 and keeps 25.
  for (int s = 0; s <= amostras; ++s)  // the first round warms up
    for (size_t o = 0; o < ops.size(); ++o)
      for (Razao& r : rs)
        r.e->executar([&](Fluxora& fx) {
          const double t = ops[o].medir(fx, dataCorte(r.f));
          if (s > 0) r.t[o].push_back(t);
        });
  std::printf("| operation |");
  for (const Razao& r : rs) std::printf(" %s rows before |", milhares(r.f.antes).c_str());
  std::printf(" ratio |\n|---|");
  // Goes one step past the sizes, for the ratio column: two sizes give three separators after the
  // first one.
  for (size_t i = 0; i <= rs.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (size_t o = 0; o < ops.size(); ++o) {
    std::printf("| %s |", ops[o].nome);
    for (const Razao& r : rs) std::printf(" %s |", ms(mediana(r.t[o])).c_str());
    std::printf(" %.2fx |\n", mediana(rs.back().t[o]) / mediana(rs.front().t[o]));
  }
  std::printf("\n");
  for (size_t o = 0; o < ops.size(); ++o)
    meta(std::string(ops[o].nome) + ", " + milhares(rs.back().f.antes) + " vs " +
             milhares(rs.front().f.antes) + " rows before",
         mediana(rs.back().t[o]) / mediana(rs.front().t[o]), 2.0, true);
  // Closes the workstations first. Each ledger is then verified over a new connection, which shows
  // that the undone samples left the balances right.
  rs.clear();
  for (int64_t n : tamanhos) {
    const std::string path = razao(c, "historia-" + std::to_string(n), Forma{n, 100, 100});
    conferir(*abrir(path), path);
  }
}

// Goal 2: the shift of the later rows costs about what the engine needs to rewrite them.
void deslocamento(const Config& c, const Motor& m) {
  std::printf("\n## Shift of the later rows, %s\n\n", m.nome);
  // Here the history is fixed and the rows after the entry are many, so that moving their balances
  // makes up the bulk of a posting.
  const Forma f{10000, c.quick ? 20000 : 100000, 100};
  const std::string path = razao(c, "deslocamento-" + std::to_string(f.depois), f, "", m);
  auto manut = abrir(path);
  conferir(*manut, path);
  Estacao e(path, "");
  // An upper bound for the keys of the cut day: 10 May 2024 would give "20240510999999999". Keys
  // above it belong to later days, the rows that a posting on the cut day has to shift.
  const std::string depoisDoCorte = dataCorte(f).yyyymmdd() + "999999999";
  // The same rows' five balances moved by a constant, in a transaction of their own, on the
  // workstation's connection.
  auto bruto = [&](int64_t k) {
    Sql sql("UPDATE Lancamentos SET ");
    const char* cols[] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto", "SaldoParceiroComl",
                          "SaldoGlobal"};
    // The same amount is bound five times, once for each balance, and the date bound comes last,
    // in the order of the text.
    for (int i = 0; i < 5; ++i) {
      sql << (i ? ", " : "") << cols[i] << " = " << cols[i] << " + ";
      sql.bind(k);
    }
    sql << " WHERE DataId > ";
    sql.bind(depoisDoCorte);
    double t = 0;
    e.executar([&](Fluxora&) {
      engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
      const double t0 = agora();
      // The commit lies inside the clock, because the posting it is compared with pays for one
      // too.
      db.beginLevel();
      db.execute(sql);
      db.commitLevel();
      t = agora() - t0;
    });
    return t;
  };
  std::vector<double> lanc, upd;
  const int amostras = c.quick ? 3 : 7;
  lancarEDesfazer(e, f, lancamentoFolha());
  for (int s = 0; s < amostras; ++s) {
    lanc.push_back(lancarEDesfazer(e, f, lancamentoFolha()));
    // Adding 1 and then taking it away leaves the balances as they were, which the check after the
    // loop confirms. Both directions are samples, so 7 rounds give 14 UPDATE times against 7
    // postings.
    upd.push_back(bruto(1));
    upd.push_back(bruto(-1));
  }
  conferir(*manut, path);
  std::printf("| rows after the entry | posting (median) | bare UPDATE of the five balances |\n");
  std::printf("|---|---|---|\n| %s | %s | %s |\n\n", milhares(f.depois).c_str(),
              ms(mediana(lanc)).c_str(), ms(mediana(upd)).c_str());
  // The server is given more room than the file: 1.5 times the bare UPDATE instead of 1.3.
  meta(std::string(m.nome) + ": posting with " + milhares(f.depois) + " rows after vs bare UPDATE",
       mediana(lanc) / mediana(upd), m.servidor ? 1.5 : 1.3, true);
}

// Goal 3: the from-scratch verification against one full read in key order.
void verificacao(const Config& c) {
  std::printf("\n## Verification from scratch (fluxora verificar)\n\n");
  // Rows are all before the cut date, as nothing is posted in this group; a run judges only the
  // largest size.
  const std::vector<int64_t> tamanhos =
      c.quick ? std::vector<int64_t>{100000} : std::vector<int64_t>{100000, 1000000};
  std::printf(
      "| rows | full read in key order | verification | ratio | fluxora verificar | its peak "
      "memory |\n");
  std::printf("|---|---|---|---|---|---|\n");
  double ultimaRazao = 0;
  int64_t ultimo = 0;
  for (int64_t n : tamanhos) {
    const Forma f{n, 0, 400};
    const std::string path = razao(c, "verificacao-" + std::to_string(n), f);
    auto db = abrir(path);
    std::vector<double> leitura, verif, comando;
    long rss = 0;
    for (int s = 0; s < (c.quick ? 2 : 3); ++s) {
      double t0 = agora();
      auto cur = db->open(Sql(
          "SELECT Id, DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, "
          "Realizado, SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal "
          "FROM Lancamentos ORDER BY DataId"));
      size_t soma = 0;
      while (cur->next()) {
        // The two lists together cover the 13 columns, 0 to 12, so that each one is really
        // fetched. The sum makes the values used and is tested below.
        for (int i : {1, 2, 3, 4, 7}) soma += cur->text(i).size();
        for (int i : {0, 5, 6, 8, 9, 10, 11, 12}) soma += static_cast<size_t>(cur->integer(i));
      }
      // Closing the cursor still counts as part of the read.
      cur.reset();
      leitura.push_back(agora() - t0);
      t0 = agora();
      const ledger::ResultadoVerificacao r = ledger::verificarSaldos(*db, 5);
      verif.push_back(agora() - t0);
      // The row count must equal n as well, or a verification that stopped early would look both
      // fast and correct.
      if (r.linhasDivergentes != 0 || r.linhas != n || soma == 0) {
        std::fprintf(stderr, "%s: verification found %lld differing rows\n", path.c_str(),
                     static_cast<long long>(r.linhasDivergentes));
        std::exit(2);
      }
      // Run as a process of its own, so that its peak memory does not include that of the
      // benchmark. Its time is shown in the table but takes no part in the goal, which uses the
      // call made in this process.
      const Execucao x = executarComando({FLUXORA_BINARY, "verificar", path});
      if (x.status != 0) {
        std::fprintf(stderr, "fluxora verificar %s: status %d\n", path.c_str(), x.status);
        std::exit(2);
      }
      comando.push_back(x.segundos);
      // The highest peak of the samples is kept, not the median.
      rss = std::max(rss, x.maxRssKb);
    }
    // Overwritten for each size, so the goal after the loop speaks of the last one.
    ultimaRazao = mediana(verif) / mediana(leitura);
    ultimo = n;
    std::printf("| %s | %.2f s | %.2f s | %.2fx | %.2f s | %.1f MiB |\n", milhares(n).c_str(),
                mediana(leitura), mediana(verif), ultimaRazao, mediana(comando), rss / 1024.0);
  }
  std::printf("\n");
  meta("verification of " + milhares(ultimo) + " rows vs full read in key order", ultimaRazao, 3.0,
       true);
}

// A settlement in full moved by one day, against the same settlement on its day, with 100,000
// rows after the entry, a hundred a day: the move rewrites only the rows between its two places
// (the next day's hundred), not every row after.
void baixaMovida(const Config& c, const Motor& m) {
  std::printf("\n## Settlement in full moved by one day against the same on its day, %s\n\n",
              m.nome);
  const int64_t depois = c.quick ? 20000 : 100000;
  const Forma f{10000, depois, 100, static_cast<int>(depois / 100)};
  const std::string path = razao(c, "baixa-" + std::to_string(f.depois), f, "", m);
  auto manut = abrir(path);
  conferir(*manut, path);
  Estacao e(path, "");
  const Codigos& k = lancamentoFolha();
  const DateTime d = dataCorte(f);
  // Posts the entry (untimed), settles it `dias` later (timed), takes it back out (untimed).
  auto medir = [&](int dias) {
    double t = 0;
    e.executar([&](Fluxora& fx) {
      const CLancamento l = fx.FazerLancamentoFX(d, d, *Currency::parse(k.valor), "BENCH", k.conta,
                                                 k.tipo, k.centro, k.parceiro);
      CBaixa b;
      b.IdLancamento(l.Id());
      b.IdConcorrencia(l.IdConcorrencia());
      b.TipoBaixa(BAIXA_TOTAL);
      b.DataRealizacao(Variant(DateTime::fromSeconds(d.seconds() + 86400 * dias)));
      b.ValorBaixado(l.Valor());
      const double t0 = agora();
      fx.BaixarLancamentoFX(b);
      t = agora() - t0;
      desfazerLancamento(requireDatabase(FX_ERRO_NAO_INICIALIZADO), l.Id());
    });
    return t;
  };
  std::vector<double> noDia, movida;
  medir(1);
  for (int s = 0; s < (c.quick ? 3 : 9); ++s) {
    noDia.push_back(medir(0));
    movida.push_back(medir(1));
  }
  conferir(*manut, path);
  std::printf(
      "| rows after the entry | of them the next day's | on its day | one day later |\n"
      "|---|---|---|---|\n");
  std::printf("| %s | %d | %s | %s |\n\n", milhares(f.depois).c_str(), f.linhasPorDia,
              ms(mediana(noDia)).c_str(), ms(mediana(movida)).c_str());
  meta(std::string(m.nome) + ": settlement moved one day vs on its day, " + milhares(f.depois) +
           " rows after",
       mediana(movida) / mediana(noDia), 2.0, true);
}

// A posting on a server against the same posting on a file, side by side on ledgers of the same
// shape.
void servidorEArquivo(const Config& c) {
  std::printf("\n## A posting on the server against the same on a file\n\n");
  const Forma f{20000, 100, 100};
  const int amostras = c.quick ? 11 : 61;
  Estacao arquivo(razao(c, "historia-20000", f), "");
  Estacao servidor(razao(c, "historia-20000", f, "", kServidor), "");
  std::vector<double> ta, ts;
  lancarEDesfazer(arquivo, f, lancamentoFolha());
  lancarEDesfazer(servidor, f, lancamentoFolha());
  for (int s = 0; s < amostras; ++s) {
    ta.push_back(lancarEDesfazer(arquivo, f, lancamentoFolha()));
    ts.push_back(lancarEDesfazer(servidor, f, lancamentoFolha()));
  }
  std::printf("| leaf posting, 20,100 rows | file | server (Unix socket) |\n|---|---|---|\n");
  std::printf("| median of %d | %s | %s |\n\n", amostras, ms(mediana(ta)).c_str(),
              ms(mediana(ts)).c_str());
  meta("posting on the server vs on a file", mediana(ts) / mediana(ta), 1.5, true);
}

// Goal 4: postings per second on an encrypted file against a plain one.
void cifra(const Config& c) {
  std::printf("\n## Encryption (database password)\n\n");
  const Forma f{c.quick ? 5000 : 20000, 100, 100};
  const std::string senha = "senha-do-banco-de-bench";
  const std::string plano = razao(c, "cifra-plano-" + std::to_string(f.antes), f);
  const std::string cifrado = razao(c, "cifra-cifrado-" + std::to_string(f.antes), f, senha);
  auto mPlano = abrir(plano);
  auto mCifrado = abrir(cifrado, senha);
  conferir(*mCifrado, cifrado);
  Estacao ePlano(plano, ""), eCifrado(cifrado, senha);
  std::vector<double> tp, tc;
  const int amostras = c.quick ? 15 : 201;
  lancarEDesfazer(ePlano, f, lancamentoFolha());
  lancarEDesfazer(eCifrado, f, lancamentoFolha());
  for (int s = 0; s < amostras; ++s) {
    const Codigos& k = s % 2 ? lancamentoFolha() : lancamentoIntermediario();
    tp.push_back(lancarEDesfazer(ePlano, f, k));
    tc.push_back(lancarEDesfazer(eCifrado, f, k));
  }
  std::printf("| rows | plain file | encrypted file |\n|---|---|---|\n");
  std::printf("| %s | %.0f postings/s | %.0f postings/s |\n\n",
              milhares(f.antes + f.depois).c_str(), 1 / mediana(tp), 1 / mediana(tc));
  meta("postings/s encrypted vs plain", mediana(tp) / mediana(tc), 0.9, false);
}

// Goal 5: several workstations posting to one ledger with no pause, each a `fluxora run`
// process, as a host program drives one: a request line, its answer, the next request.
struct Contagem {
  int64_t commits = 0, outros = 0;
  std::map<std::string, int64_t> recusas;  // by the first line of the refusal's description
  double segundos = 0;
  int64_t recusadas() const {
    int64_t n = 0;
    for (const auto& [m, k] : recusas) n += k;
    return n;
  }
  void somar(const Contagem& o) {
    commits += o.commits;
    outros += o.outros;
    for (const auto& [m, k] : o.recusas) recusas[m] += k;
    segundos = std::max(segundos, o.segundos);
  }
};

// A posting request of a workstation: dates near the end of the ledger (its latest rows), a leaf
// or an intermediate account, any outgoing type, a centre and a partner.
std::string pedidoDeLancamento(std::mt19937& rng, const DateTime& fim) {
  static const char* const contas[] = {"1.01.01", "1.02.03", "2.03.05",
                                       "3.04.02", "4.01.01", "1.02"};
  const DateTime d = DateTime::fromSeconds(fim.seconds() - 86400 * int64_t(rng() % 3));
  return std::string(R"({"op":"FazerLancamentoFX","DataPrevisao":")") + d.isoDate() +
         R"(","DataReferencia":")" + d.isoDate() +
         R"(","Valor":"-10.00","Historico":"ESTACAO","CodConta":")" + contas[rng() % 6] +
         R"(","CodRecDesp":"2.0)" + std::to_string(1 + rng() % 9) + R"(","CodCentroDeCusto":"0)" +
         std::to_string(1 + rng() % 3) + R"(01","IdParceiroComl":)" +
         std::to_string(1 + rng() % 200) + "}";
}

// One workstation's turn: logs in, waits for the start, then posts for `segundos`.
Contagem postarSemPausa(Processo& p, const DateTime& fim, double segundos, int semente,
                        const std::function<void()>& esperarLargada) {
  std::string erro;
  p.escrever(std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
             R"(","SenhaUsuario":")" + kSenha + "\"}\n");
  if (p.lerLinha().find("\"ok\":true") == std::string::npos)
    throw std::runtime_error("estação não entrou");
  std::mt19937 rng(static_cast<unsigned>(semente));
  esperarLargada();
  Contagem k;
  const double t0 = agora();
  while (agora() - t0 < segundos) {
    p.escrever(pedidoDeLancamento(rng, fim) + "\n");
    const std::string r = p.lerLinha();
    const std::optional<json::Value> v = json::parse(r, erro);
    const json::Value* ok = v ? v->find("ok") : nullptr;
    if (ok && ok->asBool()) {
      ++k.commits;
      continue;
    }
    const json::Value* e = v ? v->find("erro") : nullptr;
    const json::Value* d = e ? e->find("descricao") : nullptr;
    const json::Value* n = e ? e->find("numero") : nullptr;
    if (!d || !n) {
      ++k.outros;
      continue;
    }
    const std::string motivo = d->text().substr(0, d->text().find('\n'));
    if (n->text() == std::to_string(FX_ERRO_LANCAMENTO) || n->text() == "5")
      ++k.recusas[n->text() + " " + motivo];
    else
      ++k.outros;
  }
  k.segundos = agora() - t0;
  return k;
}

Contagem rodada(const std::string& path, int estacoes, double segundos) {
  DateTime fim;
  {
    auto db = abrir(path);
    auto cur = db->open(Sql("SELECT max(Data) FROM Lancamentos"));
    cur->next();
    fim = *DateTime::parseIso(cur->text(0));
  }
  std::vector<std::unique_ptr<Processo>> ps;
  for (int i = 0; i < estacoes; ++i)
    ps.push_back(std::make_unique<Processo>(std::vector<std::string>{"fluxora", "run", path},
                                            FLUXORA_BINARY));
  std::mutex m;
  std::condition_variable cv;
  int prontas = 0;
  auto largada = [&] {
    std::unique_lock<std::mutex> l(m);
    ++prontas;
    cv.notify_all();
    cv.wait(l, [&] { return prontas == estacoes; });
  };
  std::vector<Contagem> ks(static_cast<size_t>(estacoes));
  std::vector<std::thread> ts;
  std::vector<std::exception_ptr> falhas(static_cast<size_t>(estacoes));
  for (int i = 0; i < estacoes; ++i)
    ts.emplace_back([&, i] {
      try {
        ks[static_cast<size_t>(i)] =
            postarSemPausa(*ps[static_cast<size_t>(i)], fim, segundos, i + 1, largada);
      } catch (...) {
        falhas[static_cast<size_t>(i)] = std::current_exception();
      }
    });
  for (std::thread& t : ts) t.join();
  for (const std::exception_ptr& f : falhas)
    if (f) std::rethrow_exception(f);
  Contagem total;
  for (const Contagem& k : ks) total.somar(k);
  for (auto& p : ps) p->esperar();
  return total;
}

void estacoes(const Config& c, const Motor& m) {
  std::printf("\n## Workstations posting to one ledger with no pause, %s\n\n", m.nome);
  const Forma f{c.quick ? 5000 : 20000, 100, 100};
  const std::string modelo = razao(c, "estacoes-" + std::to_string(f.antes), f, "", m);
  const std::string path =
      m.servidor ? naBase(c.postgres, "bench_estacoes_rodada") : c.dir + "/estacoes-rodada.db";
  const double segundos = c.quick ? 2 : 5;
  // Every round starts from the same ledger, and is verified from scratch after.
  auto deNovo = [&](int estacoes) {
    if (m.servidor) {
      esperarQueSaiam(c, "bench_estacoes_rodada");
      naAdministracao(c, "DROP DATABASE IF EXISTS bench_estacoes_rodada");
      naAdministracao(c, "CREATE DATABASE bench_estacoes_rodada TEMPLATE " + bancoDe(modelo));
    } else {
      for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
      std::filesystem::copy_file(modelo, path);
    }
    const Contagem k = rodada(path, estacoes, segundos);
    conferir(*abrir(path), path);
    return k;
  };
  const std::vector<int> quantas = c.quick ? std::vector<int>{1, 4} : std::vector<int>{1, 4, 8, 16};
  std::map<int, std::vector<Contagem>> rodadas;
  for (int r = 0; r < (c.quick ? 1 : 3); ++r)
    for (int n : quantas) rodadas[n].push_back(deNovo(n));
  auto taxa = [](const std::vector<Contagem>& v) {
    std::vector<double> t;
    for (const Contagem& k : v) t.push_back(k.commits / k.segundos);
    return mediana(t);
  };
  std::printf(
      "| workstations | commits/s (median of rounds) | vs 1 | attempts refused | refusals by cause "
      "| other failures |\n|---|---|---|---|---|---|\n");
  double pior = 0;
  for (int n : quantas) {
    Contagem t;
    for (const Contagem& k : rodadas[n]) t.somar(k);
    const int64_t tentativas = t.commits + t.recusadas();
    const double fracao = static_cast<double>(t.recusadas()) / std::max<int64_t>(1, tentativas);
    pior = std::max(pior, fracao);
    std::string causas;
    for (const auto& [motivo, k] : t.recusas)
      causas += (causas.empty() ? "" : "; ") + milhares(k) + " " + motivo;
    std::printf("| %d | %.0f | %.2fx | %s of %s (%.2f%%) | %s | %lld |\n", n, taxa(rodadas[n]),
                taxa(rodadas[n]) / taxa(rodadas[1]), milhares(t.recusadas()).c_str(),
                milhares(tentativas).c_str(), 100 * fracao,
                causas.empty() ? "none" : causas.c_str(), static_cast<long long>(t.outros));
  }
  std::printf("\n");
  meta(std::string(m.nome) + ": commits/s, 4 workstations vs 1",
       taxa(rodadas[4]) / taxa(rodadas[1]), m.servidor ? 1.5 : 1.0, false);
  meta(std::string(m.nome) + ": attempts refused, worst of 1 to " + std::to_string(quantas.back()) +
           " workstations (%)",
       100 * pior, 1.0, true, "%");
}

// A host's query of `linhas` rows of two columns, made by the engine itself.
std::string consultaDeLinhas(int64_t linhas) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(linhas) + ") SELECT i, i * 2 AS dobro FROM n";
}

// The child side of `cursor`: reads the query's rows through a Recordset or a Cursor and checks
// them; the parent measures its time and its peak memory.
int leitura(const std::string& modo, const std::string& banco, int64_t linhas) {
  Fluxora fx;
  fx.InicializarFX(banco, kLogin, kSenha);
  const std::string sql = consultaDeLinhas(linhas);
  int64_t lidas = 0, soma = 0;
  if (modo == "recordset") {
    for (Recordset rs = fx.AbrirRecordsetFX(sql); !rs.EOF_(); rs.MoveNext(), ++lidas)
      soma += rs.Field(1).asInteger();
  } else {
    for (Cursor c = fx.AbrirCursorFX(sql); c.Proximo(); ++lidas) soma += c.Field(1).asInteger();
  }
  return lidas == linhas && soma == linhas * (linhas + 1) ? 0 : 1;
}

// A host's query of millions of rows: read through the cursor, the memory it takes stays that of
// a few rows; a Recordset holds them all. From C++ and from Python (the package as built here),
// each reading in a process of its own; a cursor over a tenth of the rows shows the memory does
// not follow their number.
void cursor(const Config& c, const Motor& m) {
  std::printf("\n## A host's query of many rows: Recordset and Cursor, %s\n\n", m.nome);
  const int64_t linhas = c.quick ? 300000 : 3000000;
  const std::string banco = razao(c, "cursor", Forma{1000, 100, 100}, "", m);
  const std::filesystem::path bench = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path modulo =
      std::filesystem::path(FLUXORA_BINARY).parent_path() / "python";
  std::printf("| rows x 2 columns | read with | seconds | peak memory |\n|---|---|---|---|\n");
  std::map<std::string, long> memoria;
  struct Leitura {
    const char* modo;
    int64_t linhas;
  };
  for (const std::string face : {"C++", "Python"}) {
    if (face == "Python" && !std::filesystem::exists(modulo / "fluxora")) continue;
    for (const Leitura l : {Leitura{"cursor", linhas / 10}, Leitura{"cursor", linhas},
                            Leitura{"recordset", linhas}}) {
      const std::string n = std::to_string(l.linhas);
      const std::vector<std::string> args =
          face == "C++" ? std::vector<std::string>{bench.string(), "--leitura", l.modo, banco, n}
                        : std::vector<std::string>{"/usr/bin/env",
                                                   "PYTHONPATH=" + modulo.string(),
                                                   "/usr/bin/python3",
                                                   FLUXORA_SOURCE_DIR "/bench/cursor.py",
                                                   l.modo,
                                                   banco,
                                                   kLogin,
                                                   kSenha,
                                                   n};
      const Execucao e = executarComando(args);
      if (e.status != 0) throw std::runtime_error(std::string("a leitura falhou: ") + l.modo);
      memoria[face + l.modo + n] = e.maxRssKb;
      std::printf("| %s | %s, %s | %.2f | %.0f MB |\n", milhares(l.linhas).c_str(), face.c_str(),
                  std::string(l.modo) == "cursor" ? "AbrirCursorFX" : "AbrirRecordsetFX",
                  e.segundos, e.maxRssKb / 1024.0);
      std::fflush(stdout);
    }
  }
  std::printf("\n");
  const std::string n = std::to_string(linhas);
  meta(std::string("C++ peak memory, Recordset vs Cursor, ") + m.nome,
       static_cast<double>(memoria["C++recordset" + n]) / memoria["C++cursor" + n], 5, false);
  meta(std::string("C++ Cursor's peak memory, 10x the rows, ") + m.nome,
       static_cast<double>(memoria["C++cursor" + n]) /
           memoria["C++cursor" + std::to_string(linhas / 10)],
       1.2, true);
}

// The output of a shell command (standard output only).
std::string saidaDe(const std::string& comando) {
  // The exit status is dropped and a failed start gives an empty text, so the caller must judge by
  // the content. The command goes through the shell, which is why paths are put in quotes.
  std::string s;
  std::FILE* p = popen(comando.c_str(), "r");
  if (!p) return s;
  char buf[8192];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) s.append(buf, n);
  pclose(p);
  return s;
}

// The ledger the reports are measured on, and its days: the last year of the history by day,
// and a day in its middle (the quick run's history is shorter than a year: the whole of it).
struct LedgerDosRelatorios {
  int64_t linhas = 0;
  std::string path, dia, seguinte, de, ate, depois;

  std::vector<std::string> saldos() const {
    return {FLUXORA_BINARY, "saldos", path, "--data", dia, "--formato", "json"};
  }
  std::vector<std::string> previsao() const {
    return {FLUXORA_BINARY, "previsao", path,        "--de", de, "--ate", ate,
            "--por",        "dia",      "--formato", "json"};
  }
};

LedgerDosRelatorios ledgerDosRelatorios(const Config& c) {
  LedgerDosRelatorios l;
  l.linhas = c.quick ? 100000 : 1000000;
  const Forma f{l.linhas, 0, 400};
  l.path = razao(c, "verificacao-" + std::to_string(l.linhas), f);
  const int64_t ultimo = dataCorte(f).dayNumber();
  const int64_t primeiro = std::max(ultimo - 364, DateTime::fromCivil(2015, 1, 1)->dayNumber());
  auto isoDoDia = [](int64_t d) { return DateTime::fromSeconds(d * 86400).isoDate(); };
  l.dia = isoDoDia((primeiro + ultimo) / 2);
  l.seguinte = isoDoDia((primeiro + ultimo) / 2 + 1);
  l.de = isoDoDia(primeiro);
  l.ate = isoDoDia(ultimo);
  l.depois = isoDoDia(ultimo + 1);
  return l;
}

// Runs `cmd` and keeps its time and peak memory; the benchmark stops when it fails.
void medirComando(const std::vector<std::string>& cmd, std::vector<double>& t, long& rss) {
  const Execucao x = executarComando(cmd);
  if (x.status != 0) {
    std::fprintf(stderr, "%s: status %d\n", cmd[1].c_str(), x.status);
    std::exit(2);
  }
  t.push_back(x.segundos);
  rss = std::max(rss, x.maxRssKb);
}

// Writes `csv`: a forecast entry for each element of `dias` (entry k dated dias[k] days after the
// ledger's history), in the order `ordem` gives.
void escreverImportacao(const std::string& csv, const Forma& base, const std::vector<int64_t>& dias,
                        const std::vector<size_t>& ordem) {
  std::FILE* out = std::fopen(csv.c_str(), "w");
  std::fprintf(out, "Data,Valor,Historico,CodConta,CodRecDesp,CodCentroCusto,IdParceiroComl\n");
  const int64_t diaSeguinte = dataCorte(base).dayNumber() + 1;
  for (size_t k : ordem)
    std::fprintf(out, "%s,-%lld.%02lld,IMPORTADO %zu,1.01.0%lld,2.0%lld,0%lld0%lld,%lld\n",
                 DateTime::fromSeconds((diaSeguinte + dias[k]) * 86400).isoDate().c_str(),
                 static_cast<long long>(1 + k % 900), static_cast<long long>(k % 100), k,
                 static_cast<long long>(1 + k % 5), static_cast<long long>(1 + k % 9),
                 static_cast<long long>(1 + k % 3), static_cast<long long>(1 + k % 4),
                 static_cast<long long>(1 + k % 200));
  std::fclose(out);
}

// Imports `csv` into a fresh copy of `modelo` with the tool; the copy's balances are checked.
Execucao importarNumaCopia(const Config& c, const std::string& modelo, const std::string& csv) {
  const std::string copia = c.dir + "/importacao-copia.db";
  for (const char* e : {"", "-wal", "-shm"}) std::filesystem::remove(copia + e);
  std::filesystem::copy_file(modelo, copia);
  const Execucao x = executarComando({FLUXORA_BINARY, "importar", copia, csv});
  if (x.status != 0) {
    std::fprintf(stderr, "fluxora importar %s: status %d\n", csv.c_str(), x.status);
    std::exit(2);
  }
  conferir(*abrir(copia), copia);
  for (const char* e : {"", "-wal", "-shm"}) std::filesystem::remove(copia + e);
  return x;
}

// The days of `m` entries in date order, 100 a day.
std::vector<int64_t> diasEmOrdem(int64_t m) {
  std::vector<int64_t> dias(static_cast<size_t>(m));
  for (size_t k = 0; k < dias.size(); ++k) dias[k] = static_cast<int64_t>(k) / 100;
  return dias;
}
// 0, 1, ..., n - 1: the entries in the order they were made.
std::vector<size_t> naOrdem(size_t n) {
  std::vector<size_t> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = k;
  return v;
}

// The reports against hledger on the same ledger's journal, and the exports' and the import's
// memory against the number of rows.
void relatorios(const Config& c) {
  std::printf("\n## Reports against hledger on the same ledger\n\n");
  const LedgerDosRelatorios l = ledgerDosRelatorios(c);
  const int64_t n = l.linhas;
  const std::string& path = l.path;
  const std::string journal = c.dir + "/relatorios-" + std::to_string(n) + ".journal";
  const Execucao exp = executarComando({FLUXORA_BINARY, "exportar", path, journal});
  if (exp.status != 0) {
    std::fprintf(stderr, "fluxora exportar %s: status %d\n", journal.c_str(), exp.status);
    std::exit(2);
  }
  const std::string &dia = l.dia, &seguinte = l.seguinte, &de = l.de, &ate = l.ate,
                    &depois = l.depois;
  const std::vector<std::string> saldos = l.saldos();
  const std::vector<std::string> hSaldos = {
      "/usr/bin/hledger", "-f", journal, "balance", "conta", "-e", seguinte, "-O", "csv"};
  const std::vector<std::string> previsao = l.previsao();
  const std::vector<std::string> hPrevisao = {"/usr/bin/hledger",
                                              "-f",
                                              journal,
                                              "balance",
                                              "conta",
                                              "--depth",
                                              "1",
                                              "--daily",
                                              "-H",
                                              "-b",
                                              de,
                                              "-e",
                                              depois,
                                              "-O",
                                              "csv"};
  // Both give the same balance of account 1 at the day.
  auto linhaDe = [](const std::string& texto, const std::string& inicio) {
    const size_t p = texto.find("\n" + inicio);
    return p == std::string::npos ? std::string()
                                  : texto.substr(p + 1, texto.find_first_of("\r\n", p + 1) - p - 1);
  };
  const std::string nossa = linhaDe(saidaDe(std::string("'") + FLUXORA_BINARY + "' saldos '" +
                                            path + "' --data " + dia + " --formato csv"),
                                    "1,");
  const std::string deles =
      linhaDe(saidaDe("hledger -f '" + journal + "' balance conta --tree --no-elide -e " +
                      seguinte + " -O csv"),
              "\"conta:1\",");
  const std::string valor = nossa.substr(nossa.rfind(',') + 1);
  if (valor.empty() || deles != "\"conta:1\",\"R$ " + valor + "\"") {
    std::fprintf(stderr, "account 1 at %s: fluxora '%s', hledger '%s'\n", dia.c_str(),
                 nossa.c_str(), deles.c_str());
    std::exit(2);
  }
  std::printf("Account 1 at the end of %s: R$ %s by both.\n\n", dia.c_str(), valor.c_str());
  std::vector<double> tS, tH, tP, tHP;
  long rS = 0, rH = 0, rP = 0, rHP = 0;
  const int amostras = c.quick ? 2 : 3;
  for (int k = 0; k < amostras; ++k) {
    medirComando(saldos, tS, rS);
    medirComando(hSaldos, tH, rH);
    medirComando(previsao, tP, rP);
    medirComando(hPrevisao, tHP, rHP);
  }
  std::printf("| command (%s rows, journal exported in %.1f s) | time | peak memory |\n",
              milhares(n).c_str(), exp.segundos);
  std::printf("|---|---|---|\n");
  std::printf("| `fluxora saldos --data %s` | %s | %.1f MiB |\n", dia.c_str(),
              ms(mediana(tS)).c_str(), rS / 1024.0);
  std::printf("| `hledger balance conta -e %s` | %s | %.1f MiB |\n", seguinte.c_str(),
              ms(mediana(tH)).c_str(), rH / 1024.0);
  std::printf("| `fluxora previsao --de %s --ate %s --por dia` | %s | %.1f MiB |\n", de.c_str(),
              ate.c_str(), ms(mediana(tP)).c_str(), rP / 1024.0);
  std::printf("| `hledger balance conta --depth 1 --daily -H -b %s -e %s` | %s | %.1f MiB |\n\n",
              de.c_str(), depois.c_str(), ms(mediana(tHP)).c_str(), rHP / 1024.0);
  meta("fluxora saldos vs hledger balance, " + milhares(n) + " rows", mediana(tH) / mediana(tS),
       100, false);
  meta("fluxora previsao of a year by day vs hledger balance --daily", mediana(tHP) / mediana(tP),
       10, false);

  std::printf("\n## Exports and import: peak memory against the number of rows\n\n");
  std::printf("| rows | csv | xlsx | journal |\n|---|---|---|---|\n");
  const std::vector<int64_t> tamanhos =
      c.quick ? std::vector<int64_t>{10000, 100000} : std::vector<int64_t>{100000, 1000000};
  for (int64_t m : tamanhos) {
    const std::string p = razao(c, "verificacao-" + std::to_string(m), Forma{m, 0, 400});
    std::printf("| %s |", milhares(m).c_str());
    for (const char* ext : {".csv", ".xlsx", ".journal"}) {
      const std::string arquivo = c.dir + "/exportacao" + ext;
      const Execucao x = executarComando({FLUXORA_BINARY, "exportar", p, arquivo});
      std::filesystem::remove(arquivo);
      if (x.status != 0) {
        std::fprintf(stderr, "fluxora exportar %s: status %d\n", arquivo.c_str(), x.status);
        std::exit(2);
      }
      std::printf(" %.1f s, %.1f MiB |", x.segundos, x.maxRssKb / 1024.0);
    }
    std::printf("\n");
  }
  std::printf("\n| rows imported (one unit of work) | time | peak memory |\n|---|---|---|\n");
  setenv("FLUXORA_USUARIO", kLogin, 1);
  setenv("FLUXORA_SENHA", kSenha, 1);
  const Forma base{20000, 0, 100};
  const std::string modelo = razao(c, "importacao-" + std::to_string(base.antes), base);
  for (int64_t m :
       c.quick ? std::vector<int64_t>{1000, 10000} : std::vector<int64_t>{10000, 100000}) {
    const std::string csv = c.dir + "/importacao-" + std::to_string(m) + ".csv";
    escreverImportacao(csv, base, diasEmOrdem(m), naOrdem(static_cast<size_t>(m)));
    const Execucao x = importarNumaCopia(c, modelo, csv);
    std::printf("| %s | %.1f s | %.1f MiB |\n", milhares(m).c_str(), x.segundos,
                x.maxRssKb / 1024.0);
    std::filesystem::remove(csv);
  }
}

// The library's reads from a Python host (bench/leitura.py, after its login) against the tool's
// own `saldos` and `previsao` on the same ledger, the samples taken in turns.
void leituraDoPython(const Config& c) {
  std::printf("\n## The read API from Python against the tool\n\n");
#ifndef FLUXORA_PYTHON
  std::printf("Skipped: this build has no Python package (FLUXORA_PYTHON=OFF).\n");
#else
  const LedgerDosRelatorios l = ledgerDosRelatorios(c);
  setenv("FLUXORA_USUARIO", kLogin, 1);
  setenv("FLUXORA_SENHA", kSenha, 1);
  const std::string python = std::string("PYTHONPATH='") + FLUXORA_PYTHON_PATH + "' '" +
                             FLUXORA_PYTHON + "' '" + FLUXORA_BENCH_DIR + "/leitura.py' '" +
                             l.path + "' " + l.dia + " " + l.de + " " + l.ate + " 3";
  // The same calls in C++, in this process: what the Python binding adds.
  Fluxora fx;
  fx.InicializarFX(l.path, kLogin, kSenha);
  const DateTime dia = *DateTime::parseIso(l.dia), de = *DateTime::parseIso(l.de),
                 ate = *DateTime::parseIso(l.ate);
  auto chamada = [](std::vector<double>& t, const std::function<Recordset()>& f) {
    const double t0 = agora();
    f();
    t.push_back(agora() - t0);
  };
  std::vector<double> tS, tP, pS, pP, cS, cP;
  long rS = 0, rP = 0;
  std::map<std::string, int64_t> linhas;
  for (int k = 0; k < (c.quick ? 2 : 5); ++k) {
    medirComando(l.saldos(), tS, rS);
    medirComando(l.previsao(), tP, rP);
    chamada(cS, [&] { return fx.Saldos(dia); });
    chamada(cP, [&] { return fx.Previsao(de, ate, "dia"); });
    std::istringstream in(saidaDe(python));
    std::string nome;
    double segundos = 0;
    int64_t n = 0;
    while (in >> nome >> segundos >> n) {
      (nome == "saldos" ? pS : pP).push_back(segundos);
      linhas[nome] = n;
    }
  }
  if (pS.empty() || pP.empty()) {
    std::fprintf(stderr, "bench/leitura.py gave no figures: %s\n", python.c_str());
    std::exit(2);
  }
  std::printf(
      "| read (%s rows) | the tool (process) | Python (the call) | C++ (the call) |\n"
      "|---|---|---|---|\n",
      milhares(l.linhas).c_str());
  std::printf("| saldos at the end of %s (%lld codes) | %s | %s | %s |\n", l.dia.c_str(),
              static_cast<long long>(linhas["saldos"]), ms(mediana(tS)).c_str(),
              ms(mediana(pS)).c_str(), ms(mediana(cS)).c_str());
  std::printf("| previsao from %s to %s by day (%lld periods) | %s | %s | %s |\n\n", l.de.c_str(),
              l.ate.c_str(), static_cast<long long>(linhas["previsao"]), ms(mediana(tP)).c_str(),
              ms(mediana(pP)).c_str(), ms(mediana(cP)).c_str());
  meta("Python fx.Saldos vs fluxora saldos, " + milhares(l.linhas) + " rows",
       mediana(pS) / mediana(tS), 2, true);
  meta("Python fx.Previsao by day vs fluxora previsao, " + milhares(l.linhas) + " rows",
       mediana(pP) / mediana(tP), 2, true);
#endif
}

// Goal: the import of rows in random date order costs about what the same rows sorted cost
// (each posting lands after the rows already in), and its memory does not follow the rows.
void importacao(const Config& c) {
  std::printf("\n## Import: rows in random date order against the same rows sorted\n\n");
  setenv("FLUXORA_USUARIO", kLogin, 1);
  setenv("FLUXORA_SENHA", kSenha, 1);
  const Forma base{20000, 0, 100};
  const std::string modelo = razao(c, "importacao-" + std::to_string(base.antes), base);
  std::printf("| rows | sorted | random order | ratio | peak memory sorted / random |\n");
  std::printf("|---|---|---|---|---|\n");
  const std::vector<int64_t> tamanhos = {10000, 100000};
  std::map<int64_t, long> pico;
  double razaoMaior = 0;
  for (int64_t m : tamanhos) {
    std::mt19937 rng(static_cast<uint32_t>(m));
    std::vector<int64_t> dias(static_cast<size_t>(m));
    for (int64_t& d : dias) d = static_cast<int64_t>(rng() % static_cast<uint32_t>(m / 100));
    const std::vector<size_t> aoAcaso = naOrdem(dias.size());
    std::vector<size_t> ordenadas = aoAcaso;
    std::stable_sort(ordenadas.begin(), ordenadas.end(),
                     [&](size_t a, size_t b) { return dias[a] < dias[b]; });
    const std::string csv = c.dir + "/importacao-" + std::to_string(m) + ".csv";
    auto importar = [&](const std::vector<size_t>& ordem) {
      escreverImportacao(csv, base, dias, ordem);
      return importarNumaCopia(c, modelo, csv);
    };
    const Execucao s = importar(ordenadas), r = importar(aoAcaso);
    std::filesystem::remove(csv);
    razaoMaior = r.segundos / s.segundos;
    pico[m] = std::max(s.maxRssKb, r.maxRssKb);
    std::printf("| %s | %.1f s | %.1f s | %.2f | %.1f / %.1f MiB |\n", milhares(m).c_str(),
                s.segundos, r.segundos, razaoMaior, s.maxRssKb / 1024.0, r.maxRssKb / 1024.0);
  }
  std::printf("\n");
  meta("importar of 100,000 rows: random order vs sorted, time", razaoMaior, 2, true);
  meta("importar peak memory: 100,000 rows vs 10,000",
       static_cast<double>(pico[100000]) / static_cast<double>(pico[10000]), 1.5, true);
}

}  // namespace
}  // namespace fluxora::bench

int main(int argc, char** argv) {
  using namespace fluxora::bench;
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 4 && a[0] == "--leitura") return leitura(a[1], a[2], std::stoll(a[3]));
  Config c;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--quick") {
      c.quick = true;
    } else if (a[i] == "--dir" && i + 1 < a.size()) {
      c.dir = a[++i];
    } else if (a[i] == "--postgres" && i + 1 < a.size()) {
      c.postgres = a[++i];
    } else if (a[i] == "--only" && i + 1 < a.size()) {
      std::istringstream in(a[++i]);
      for (std::string g; std::getline(in, g, ',');) c.only.insert(g);
    } else {
      std::fprintf(
          stderr,
          "usage: fluxora_bench [--quick] [--dir DIR] [--postgres URI] "
          "[--only historia,operacoes,deslocamento,baixa,servidor,verificacao,cifra,estacoes,"
          "automacao,relatorios,leitura,cursor,importacao,conciliacao]\n");
      return 2;
    }
  }
  if (c.dir.empty()) c.dir = std::filesystem::temp_directory_path() / "fluxora-bench";
  std::filesystem::create_directories(c.dir);
  std::printf("# Fluxora benchmarks%s (ledgers in %s)\n", c.quick ? " (quick)" : "", c.dir.c_str());
  std::vector<Motor> motores = {kArquivo};
  if (!c.postgres.empty()) motores.push_back(kServidor);
  try {
    for (const Motor& m : motores)
      if (c.quer("historia")) historia(c, m);
    if (c.quer("operacoes")) operacoes(c);
    for (const Motor& m : motores)
      if (c.quer("deslocamento")) deslocamento(c, m);
    for (const Motor& m : motores)
      if (c.quer("baixa")) baixaMovida(c, m);
    if (c.quer("servidor") && !c.postgres.empty()) servidorEArquivo(c);
    if (c.quer("verificacao")) verificacao(c);
    if (c.quer("cifra")) cifra(c);
    for (const Motor& m : motores)
      if (c.quer("estacoes")) estacoes(c, m);
    if (c.quer("automacao"))
      meta("fluxora run posting vs the bare transaction of its writes", automacao(c.dir, c.quick),
           1.2, true);
    if (c.quer("relatorios")) relatorios(c);
    if (c.quer("leitura")) leituraDoPython(c);
    for (const Motor& m : motores)
      if (c.quer("cursor")) cursor(c, m);
    if (c.quer("importacao")) importacao(c);
    if (c.quer("conciliacao")) conciliacao(c.dir, c.quick, resumo);
  } catch (const fluxora::FluxoraError& e) {
    std::fprintf(stderr, "falha: %d %s %s\n", e.numero(), e.descricao().c_str(),
                 e.origem().c_str());
    return 1;
  }
  std::printf("\n## Goals\n\n");
  for (const std::string& r : resumo) std::printf("- %s\n", r.c_str());
  return 0;
}
