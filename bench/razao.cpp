/*
 * Fills a new ledger database with repeatable test rows and the running balances that go with
 * them. A fixed chart of accounts, types and centres is built once and shared; rows refer to its
 * codes by index. Rows come either from the seeded generator or from a plain loop of forecasts,
 * and both paths end in the same writer, which creates the schema, computes the balances in memory
 * and then inserts everything. The balances depend on row ids and days, so both must be final
 * before the writer runs. The remaining functions supply sample entries and take an entry out
 * again.
 */
#include "razao.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "frame/text.h"
#include "model/schema.h"

namespace fluxora::bench {

namespace {

using engine::Sql;

struct Codigo {
  std::string codigo;
  std::vector<int> alimenta;  // the codes of the chart whose balance this code's rows move
};

// One dimension of the chart, with, per code, the codes that are prefixes of it.
struct Dimensao {
  std::vector<Codigo> codigos;
  // Indices into codigos, from which ordinary entries draw their codes. A code left out of these
  // lists can still have a balance, moved by the rows of longer codes.
  std::vector<int> folhas, meios, topos;  // where the rows go

  // Codes are only appended, so the returned index stays valid for the lists here and for the rows
  // that store it.
  int add(const std::string& c) {
    codigos.push_back({c, {}});
    return static_cast<int>(codigos.size()) - 1;
  }
  // Call once, after the last add: a code added later would be missed, and a second call would
  // list every prefix twice and double the balances. A code is a prefix of itself, so "1.02.03"
  // feeds "1", "1.02" and "1.02.03". The transfer type feeds itself alone.
  void ligar() {
    for (Codigo& c : codigos)
      for (int p = 0; p < static_cast<int>(codigos.size()); ++p)
        if (text::startsWithNoCase(c.codigo, codigos[p].codigo) &&
            !(c.codigo == schema::kTransferType && c.codigo != codigos[p].codigo))
          c.alimenta.push_back(p);
  }
};

struct Plano {
  Dimensao contas, tipos, centros;
  int transferencia = 0;  // the type "001"
  static constexpr int kParceiros = 200;

  Plano() {
    // Accounts 1 to 4, each with four groups of five leaves: 100 codes. Account 4 and its
    // groups get no rows of their own.
    for (int t = 1; t <= 4; ++t) {
      const int topo = contas.add(std::to_string(t));
      if (t < 4) contas.topos.push_back(topo);
      for (int m = 1; m <= 4; ++m) {
        char meio[16];
        std::snprintf(meio, sizeof meio, "%d.%02d", t, m);
        const int im = contas.add(meio);
        if (t < 4) contas.meios.push_back(im);
        for (int k = 1; k <= 5; ++k)
          contas.folhas.push_back(
              contas.add(std::string(meio) + "." + (k < 10 ? "0" : "") + std::to_string(k)));
      }
    }
    // Types: incoming 1 (12 leaves), outgoing 2 (14 leaves), adjustments 3 (2 leaves, none of
    // its own), and the transfer type.
    transferencia = tipos.add(schema::kTransferType);
    const int receitas = tipos.add("1");
    for (int k = 1; k <= 12; ++k) tipos.folhas.push_back(tipos.add(dois("1.", k)));
    const int despesas = tipos.add("2");
    for (int k = 1; k <= 14; ++k) tipos.folhas.push_back(tipos.add(dois("2.", k)));
    tipos.add("3");
    for (int k = 1; k <= 2; ++k) tipos.folhas.push_back(tipos.add(dois("3.", k)));
    tipos.topos = {receitas, despesas};
    // Centres 01 to 04 with four children each: 20 codes; 04 gets no rows of its own.
    for (int c = 1; c <= 4; ++c) {
      const int topo = centros.add(dois("", c));
      if (c < 4) centros.topos.push_back(topo);
      for (int d = 1; d <= 4; ++d) centros.folhas.push_back(centros.add(dois(dois("", c), d)));
    }
    contas.ligar();
    tipos.ligar();
    centros.ligar();
  }

  static std::string dois(const std::string& prefixo, int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return prefixo + buf;
  }
  // The sign a type accepts: 1 only incoming, 2 only outgoing, 0 both.
  int sinal(int tipo) const {
    // The transfer type starts with '0', so it falls into the last case together with the codes
    // under "3".
    const char c = tipos.codigos[tipo].codigo[0];
    return c == '1' ? 1 : c == '2' ? 2 : 0;
  }
};

// Built on the first call and constant afterwards, so an index stored in a Linha means the same
// code in the generator, the balances and the inserts.
const Plano& plano() {
  static const Plano p;
  return p;
}

// One entry before it is written. conta, tipo and centro are indices into the chart, not codes;
// centro -1 and parceiro 0 mean none and are inserted as NULL. valor is in whole cents, negative
// for outgoing. transferencia is 0 for an ordinary row, 1 for the outgoing half of a transfer and
// 2 for the incoming half.
struct Linha {
  int32_t id = 0;
  int64_t dia = 0;  // day number from the zero date
  int conta = 0, tipo = 0, centro = -1;
  int32_t parceiro = 0;
  int64_t valor = 0;
  char realizado = '?';
  int transferencia = 0;
  // Balances right after this row, in the order account, type, centre, partner, global.
  // inserirLinhas writes them in this order, which must match its column list.
  int64_t saldo[5] = {0, 0, 0, 0, 0};
};

int64_t diaInicial() {
  return DateTime::fromCivil(2015, 1, 1)->dayNumber();
}

std::string dataIso(int64_t dia) {
  return DateTime::fromSeconds(dia * 86400).isoDate();
}
// The id is padded to nine digits so that keys compared as text sort by day and then by id, the
// same order calcularSaldos uses. Row 42 of 2015-01-01 gets "20150101000000042".
std::string chaveDe(const Linha& l) {
  char id[16];
  std::snprintf(id, sizeof id, "%09d", l.id);
  return DateTime::fromSeconds(l.dia * 86400).yyyymmdd() + id;
}

class Gerador {
 public:
  // The seed is fixed, so the same Forma gives the same rows with the same standard library.
  // Adding, removing or reordering a draw changes the rows that follow it.
  explicit Gerador(const Forma& f) : f_(f), rng_(20240501) {}

  // Makes f_.antes rows up to the cutoff day and f_.depois rows after it. linhasPorDia must be
  // positive if antes is, and diasDepois if depois is, since both are divisors.
  std::vector<Linha> linhas() {
    const int64_t corte = dataCorte(f_).dayNumber();
    std::vector<Linha> v;
    v.reserve(static_cast<size_t>(f_.antes + f_.depois + 1));
    while (static_cast<int64_t>(v.size()) < f_.antes) {
      const int64_t i = static_cast<int64_t>(v.size());
      int64_t dia = diaInicial() + i / f_.linhasPorDia;
      if (chance(30)) dia += faixa(-20, 20);  // entries posted for other days
      // The shift of up to 20 days may leave the range at either end. Within it, ids and days no
      // longer rise together, which is why the balances need their own sort.
      dia = std::clamp(dia, diaInicial(), corte);
      // A transfer adds two rows, so it is made only while two still fit; otherwise the total
      // would pass f_.antes.
      if (chance(1) && static_cast<int64_t>(v.size()) + 2 <= f_.antes) {
        transferencia(v, dia);
        continue;
      }
      Linha l = lancamento(dia);
      const int estado = faixa(0, 99);
      // Out of 100 draws, 0 and 1 give 'N', 2 to 41 give 'S' and the other 58 leave '?'. Only 'N'
      // keeps a row out of the balances.
      l.realizado = estado < 2 ? 'N' : estado < 42 ? 'S' : '?';
      v.push_back(l);
    }
    // Later rows go round the days in turn: with diasDepois 3, five rows fall on days 1, 2, 3, 1
    // and 2 after the cutoff. They keep the default '?'.
    for (int64_t k = 0; k < f_.depois; ++k) v.push_back(lancamento(corte + 1 + k % f_.diasDepois));
    // Ids follow the position in the vector, so the two halves of a transfer get consecutive ids.
    for (size_t i = 0; i < v.size(); ++i) v[i].id = static_cast<int32_t>(i + 1);
    return v;
  }

 private:
  bool chance(int percent) { return faixa(0, 99) < percent; }
  int64_t faixa(int64_t a, int64_t b) { return std::uniform_int_distribution<int64_t>(a, b)(rng_); }
  int escolher(const std::vector<int>& v) {
    return v[static_cast<size_t>(faixa(0, int64_t(v.size()) - 1))];
  }

  Linha lancamento(int64_t dia) {
    const Plano& p = plano();
    Linha l;
    l.dia = dia;
    const int c = static_cast<int>(faixa(0, 99));
    // About 1% of rows go to a top account, 5% to a group and the rest to leaves, so balances of
    // parent codes mix their own rows with those below them.
    l.conta = escolher(c < 1 ? p.contas.topos : c < 6 ? p.contas.meios : p.contas.folhas);
    l.tipo = escolher(chance(1) ? p.tipos.topos : p.tipos.folhas);
    if (chance(60)) l.centro = escolher(chance(5) ? p.centros.topos : p.centros.folhas);
    if (chance(50)) l.parceiro = static_cast<int32_t>(faixa(1, Plano::kParceiros));
    const int64_t cents = faixa(100, 500000);
    const int s = p.sinal(l.tipo);
    l.valor = s == 1 ? cents : s == 2 ? -cents : (chance(50) ? cents : -cents);
    return l;
  }

  // The halves share day and amount with opposite signs, and are pushed together because
  // inserirLinhas pairs each first half with the row right after it. Once both are counted, the
  // global balance is back where it was.
  void transferencia(std::vector<Linha>& v, int64_t dia) {
    const Plano& p = plano();
    const int64_t cents = faixa(100, 500000);
    for (int metade = 1; metade <= 2; ++metade) {
      Linha l;
      l.dia = dia;
      l.conta = escolher(p.contas.folhas);
      l.tipo = p.transferencia;
      l.valor = metade == 1 ? -cents : cents;
      l.transferencia = metade;
      v.push_back(l);
    }
  }

  Forma f_;
  std::mt19937_64 rng_;
};

// The running balances of every row, in key order: each counting row moves the balance of every
// code of the chart that is a prefix of its own (a transfer-type row only that type's).
void calcularSaldos(std::vector<Linha>& v) {
  const Plano& p = plano();
  std::vector<size_t> ordem(v.size());
  std::iota(ordem.begin(), ordem.end(), 0);
  std::sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) {
    return v[a].dia != v[b].dia ? v[a].dia < v[b].dia : v[a].id < v[b].id;
  });
  // Partners are indexed directly by id, from 1 to kParceiros, hence the extra slot for the unused
  // 0.
  std::vector<int64_t> contas(p.contas.codigos.size()), tipos(p.tipos.codigos.size()),
      centros(p.centros.codigos.size()), parceiros(Plano::kParceiros + 1);
  int64_t global = 0;
  for (size_t i : ordem) {
    Linha& l = v[i];
    // A row marked 'N' moves nothing but still records the balances as they stand at its place in
    // the order.
    if (l.realizado != 'N') {
      for (int a : p.contas.codigos[l.conta].alimenta) contas[a] += l.valor;
      for (int a : p.tipos.codigos[l.tipo].alimenta) tipos[a] += l.valor;
      if (l.centro >= 0)
        for (int a : p.centros.codigos[l.centro].alimenta) centros[a] += l.valor;
      if (l.parceiro) parceiros[l.parceiro] += l.valor;
      global += l.valor;
    }
    // The balance is that of the row's own code, including rows of longer codes. After 100 on
    // "1.01.01", a row of 50 on "1.01" records 150.
    l.saldo[0] = contas[l.conta];
    l.saldo[1] = tipos[l.tipo];
    l.saldo[2] = l.centro >= 0 ? centros[l.centro] : 0;
    l.saldo[3] = l.parceiro ? parceiros[l.parceiro] : 0;
    l.saldo[4] = global;
  }
}

void inserirMestres(engine::Connection& db) {
  const Plano& p = plano();
  for (const Codigo& c : p.contas.codigos) {
    Sql sql("INSERT INTO Contas (Codigo, DesConta) VALUES (");
    sql.bind(c.codigo) << ", ";
    sql.bind("CONTA " + c.codigo) << ")";
    db.execute(sql);
  }
  for (int t = 0; t < static_cast<int>(p.tipos.codigos.size()); ++t) {
    Sql sql("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao, Tipo) VALUES (");
    sql.bind(p.tipos.codigos[t].codigo) << ", ";
    sql.bind("TIPO " + p.tipos.codigos[t].codigo) << ", ";
    // Types that accept both signs get NULL here instead of 0.
    sql.bind(p.sinal(t) ? engine::Value(int64_t{p.sinal(t)}) : engine::nullValue()) << ")";
    db.execute(sql);
  }
  for (const Codigo& c : p.centros.codigos) {
    Sql sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES (");
    sql.bind(c.codigo) << ", ";
    sql.bind("CENTRO " + c.codigo) << ")";
    db.execute(sql);
  }
  for (int i = 1; i <= Plano::kParceiros; ++i) {
    Sql sql("INSERT INTO ParceirosComerciais (Id, Nome, Filial) VALUES (");
    sql.bind(int64_t{i}) << ", ";
    sql.bind("PARCEIRO " + std::to_string(i)) << ", 'MATRIZ')";
    db.execute(sql);
  }
}

void inserirLinhas(engine::Connection& db, const std::vector<Linha>& v) {
  const Plano& p = plano();
  // Rows per INSERT: 100 rows go out as statements of 40, 40 and 20. An empty vector sends none.
  constexpr size_t kPorInstrucao = 40;
  for (size_t i = 0; i < v.size(); i += kPorInstrucao) {
    Sql sql(
        "INSERT INTO Lancamentos (Id, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, "
        "Data, DataReferencia, DataVencimento, Historico, DataId, SaldoConta, SaldoRecDesp, "
        "SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, IdUsuario, Realizado, Transferencia) "
        "VALUES ");
    for (size_t k = i; k < std::min(v.size(), i + kPorInstrucao); ++k) {
      const Linha& l = v[k];
      const std::string data = dataIso(l.dia);
      sql << (k == i ? "(" : ", (");
      sql.bind(int64_t{l.id}) << ", ";
      sql.bind(p.contas.codigos[l.conta].codigo) << ", ";
      sql.bind(p.tipos.codigos[l.tipo].codigo) << ", ";
      sql.bind(l.centro >= 0 ? engine::Value(p.centros.codigos[l.centro].codigo)
                             : engine::nullValue())
          << ", ";
      sql.bind(l.parceiro ? engine::Value(int64_t{l.parceiro}) : engine::nullValue()) << ", ";
      sql.bind(l.valor) << ", ";
      for (int d = 0; d < 3; ++d) sql.bind(data) << ", ";
      sql.bind(l.transferencia ? "TRANSFERÊNCIA" : "LANÇAMENTO PREVISTO") << ", ";
      sql.bind(chaveDe(l));
      for (int64_t s : l.saldo) sql << ", ", sql.bind(s);
      sql << ", 1, ";
      sql.bind(std::string(1, l.realizado)) << ", ";
      sql.bind(int64_t{l.transferencia}) << ")";
    }
    db.execute(sql);
  }
  // Written as k + 1 < size because size() - 1 would wrap round on an empty vector. The loop can
  // read v[k + 1] as the incoming half since the generator keeps the pair adjacent.
  for (size_t k = 0; k + 1 < v.size(); ++k) {
    if (v[k].transferencia != 1) continue;
    Sql sql("INSERT INTO Transferencias (SerialSai, SerialEntra) VALUES (");
    sql.bind(int64_t{v[k].id}) << ", ";
    sql.bind(int64_t{v[k + 1].id}) << ")";
    db.execute(sql);
  }
  // Ids run from 1 to the number of rows, so the size is also the last id used.
  Sql serial("UPDATE Serial SET Serial = ");
  serial.bind(static_cast<int64_t>(v.size()));
  db.execute(serial);
}

// A new ledger at `path` with the schema, the chart, a user and the rows `v`, their running
// balances computed while inserting, in one transaction.
void gravarRazao(const std::string& path, std::vector<Linha>& v, const std::string& senha) {
  engine::OpenOptions o;
  o.path = path;
  o.create = true;
  o.password = senha;
  auto db = engine::open(o);
  schema::create(*db);
  schema::addUser(*db, 1, kLogin, kSenha, "USUÁRIO DO BENCH");
  // Fills saldo in place, so it has to come before inserirLinhas reads it.
  calcularSaldos(v);
  db->beginLevel();
  inserirMestres(*db);
  inserirLinhas(*db, v);
  db->commitLevel();
  // The server plans by the statistics of its tables: gathered at once, as its autovacuum
  // would soon after a bulk load.
  if (db->kind() == engine::Connection::Kind::Server) db->execute(Sql("ANALYZE"));
}

}  // namespace

// The day of the last of the f.antes rows before any shift. With 1000 rows at 10 a day, 999 / 10
// is 99, which gives 2015-04-10; with no rows it is the first day.
DateTime dataCorte(const Forma& f) {
  const int64_t ultimo = f.antes > 0 ? (f.antes - 1) / f.linhasPorDia : 0;
  return DateTime::fromSeconds((diaInicial() + ultimo) * 86400);
}

void criarRazao(const std::string& path, const Forma& f, const std::string& senha) {
  std::vector<Linha> v = Gerador(f).linhas();
  gravarRazao(path, v, senha);
}

// Writes n rows on one account and one type, with no centre or partner. The codes must exist in
// the chart, otherwise indice throws before any database is opened.
void criarRazaoDePrevisoes(const std::string& path, int64_t n, int dias) {
  const Plano& p = plano();
  auto indice = [](const Dimensao& d, const std::string& codigo) {
    for (size_t i = 0; i < d.codigos.size(); ++i)
      if (d.codigos[i].codigo == codigo) return static_cast<int>(i);
    throw std::logic_error("código fora do plano: " + codigo);
  };
  std::mt19937_64 rng(20270301);
  std::vector<Linha> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    Linha& l = v[static_cast<size_t>(i)];
    l.id = static_cast<int32_t>(i + 1);
    // Multiplying before dividing spreads the rows evenly from day 0 to dias - 1: with n 1000 and
    // dias 30, the last row gets 999 * 30 / 1000 = 29. Days never go down as ids rise.
    l.dia = diaInicial() + i * dias / n;
    l.conta = indice(p.contas, kContaDasPrevisoes);
    l.tipo = indice(p.tipos, "3.01");
    const int64_t cents = std::uniform_int_distribution<int64_t>(1000, 5000000)(rng);
    l.valor = rng() % 2 ? cents : -cents;
  }
  gravarRazao(path, v, "");
}

const Codigos& lancamentoFolha() {
  static const Codigos c{"folha", "1.01.01", "2.01", "0101", 7, "-123.45"};
  return c;
}
const Codigos& lancamentoIntermediario() {
  static const Codigos c{"intermediário", "1.02", "2", "01", 0, "-50.00"};
  return c;
}
// Account "4", type "3" and centre "04" are the codes the generator gives no rows of their own, so
// their balances come only from longer codes. Type "3" takes either sign, so the amount can be
// positive.
const Codigos& lancamentoTopo() {
  static const Codigos c{"topo sem linhas próprias", "4", "3", "04", 0, "75.10"};
  return c;
}

// Deletes one entry and takes its amount out of the balances that come after its key. An unknown
// id changes nothing. The row is read first because its codes, amount and key are gone once it is
// deleted.
void desfazerLancamento(engine::Connection& db, int32_t id) {
  Sql ler(
      "SELECT DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, Realizado FROM "
      "Lancamentos WHERE Id = ");
  ler.bind(int64_t{id});
  auto cur = db.open(ler);
  if (!cur->next()) return;
  const std::string chave = cur->text(0);
  const ledger::Dimensoes d{cur->text(1), cur->text(2), cur->isNull(3) ? "" : cur->text(3),
                            static_cast<int32_t>(cur->isNull(4) ? 0 : cur->integer(4))};
  // Here conta tells whether the row counts, not which account it has: an 'N' row never moved a
  // balance, so deleting it is enough.
  const int64_t valor = cur->integer(5);
  const bool conta = cur->text(6) != "N";
  cur.reset();
  db.beginLevel();
  Sql apagar("DELETE FROM Lancamentos WHERE Id = ");
  apagar.bind(int64_t{id});
  db.execute(apagar);
  // The amount is negated to cancel the entry: removing one of -12345 cents passes +12345. Both
  // statements share a transaction, so the deletion and the correction are committed together.
  if (conta) db.execute(ledger::deslocamentoDosSaldosPosteriores(d, -valor, chave));
  db.commitLevel();
}

}  // namespace fluxora::bench
