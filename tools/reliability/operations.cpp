/*
 * Draws random ledger requests as JSON lines and keeps a model of what the database should hold
 * once they succeed. next picks a kind by weight and builds the request together with its expected
 * effect. Afterwards either confirmed applies a successful answer to the model, or resolve finds
 * out from the history table whether an operation was committed. Both end by committing the effect
 * to the model, whose row counts later calls to resolve compare against. The random generator and
 * the model come from the caller's OpContext, while the mix decides which tables of accounts,
 * types and amounts are used.
 */
#include "operations.h"

#include <cstdio>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora::reliability {

namespace {

using json::Value;

struct Code {
  const char* code;
  int sign;  // +1 only incoming, -1 only outgoing, 0 both
};
// The sample master data: a hierarchy of accounts, types of each sign and the transfer type.
const char* const kContas[] = {"1",      "1.01",   "1.0101", "1.0102", "1.02",
                               "1.0201", "1.0202", "2",      "2.01"};
const Code kTipos[] = {{"1", 1},     {"1.01", 1},  {"1.02", 1}, {"2", -1}, {"2.01", -1},
                       {"2.02", -1}, {"2.03", -1}, {"3", 0},    {"001", 0}};
const char* const kCentros[] = {"01", "0101", "0102", "02", "0201"};
// Offsets run from 0 to 59, which is 2027-01-01 to 2027-03-01.
constexpr int kDias = 60;  // forecast dates fall within two months, so many share a day

// The adversarial mix: the leaf accounts (each of them quiet enough that a settled entry often
// has no row of its account between its old and its new place, while the global balance always
// has), a type of either sign and one of outgoing amounts, few centres, a week of days.
const char* const kContasVizinhas[] = {"1.0101", "1.0102", "1.0201", "1.0202", "2.01"};
const Code kTiposVizinhos[] = {{"3", 0}, {"2.02", -1}};
// Three of the four entries are empty, so three posts in four name no centre.
const char* const kCentrosVizinhos[] = {"", "", "", "0201"};
// The amounts are chosen to collide: settling 6000 of 10000 leaves 4000, which is also in the
// list, and 10001 and 9999 lie one hundredth to either side of 10000.
const int64_t kValoresEspelhados[] = {10000, 6000, 4000, 10001, 9999};  // hundredths
// The days move on with the run, so that the stretch the workstations work in stays quiet: a
// day of its own every 20 operations of a workstation, dates on that day or the next.
constexpr int kOperacoesPorDia = 3;

template <class T, size_t N>
const T& oneOf(std::mt19937_64& rng, const T (&items)[N]) {
  return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}
// Both bounds are included, and lo must not exceed hi.
int64_t between(std::mt19937_64& rng, int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
}
bool chance(std::mt19937_64& rng, double p) {
  return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

std::string isoDay(int offset) {
  return DateTime::fromSeconds(DateTime::fromCivil(2027, 1, 1)->seconds() + int64_t{offset} * 86400)
      .isoDate();
}
// A text that does not parse is counted from second zero instead of failing.
std::string shiftDay(const std::string& iso, int days) {
  const std::optional<DateTime> d = DateTime::parseIso(iso);
  return DateTime::fromSeconds((d ? d->seconds() : 0) + int64_t{days} * 86400).isoDate();
}

// A positive amount in hundredths spread over several orders of magnitude.
int64_t amountCents(std::mt19937_64& rng) {
  // The power of ten is drawn first, from 100 to 10000000, and the amount then evenly below it. A
  // single even draw up to the largest limit would hardly ever give small amounts.
  int64_t top = 1;
  for (int64_t k = between(rng, 2, 7); k > 0; --k) top *= 10;
  return between(rng, 1, top);
}
std::string money(int64_t cents) {
  return Currency::fromCents(cents).toString();
}

// A date of the adversarial mix: on the workstation's current day or the next one.
std::string diaCorrente(std::mt19937_64& rng, const OpContext& c) {
  return isoDay(static_cast<int>(c.seq / kOperacoesPorDia + between(rng, 0, 1)));
}

// Prefix, workstation and sequence number make the text distinct within a run: "L", workstation 3
// and operation 42 give "L W3 000042". resolve relies on this to find an entry by its history
// text.
std::string tag(const char* prefix, const OpContext& c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s W%d %06lld", prefix, c.ws, static_cast<long long>(c.seq));
  return buf;
}

int64_t centsOf(const Value* v) {
  if (!v || v->type() != Value::Type::String) return 0;
  auto c = Currency::parse(v->text());
  return c ? c->cents() : 0;
}
// Keeps the first ten characters, so "2027-01-05 14:30:00" becomes "2027-01-05". A null or missing
// date becomes an empty string.
std::string dayOf(const Value* v) {
  return v && v->type() == Value::Type::String ? v->text().substr(0, 10) : std::string();
}
int32_t intOf(const Value* v) {
  return v && v->type() == Value::Type::Number ? static_cast<int32_t>(std::stol(v->text())) : 0;
}

// The other half of a transfer is not read here, so a caller that knows it must set par itself.
KnownEntry fromEntryJson(const Value& e) {
  KnownEntry k;
  k.id = intOf(e.find("Id"));
  k.idConcorrencia = intOf(e.find("IdConcorrencia"));
  k.valorCents = centsOf(e.find("Valor"));
  k.data = dayOf(e.find("Data"));
  k.transferencia = intOf(e.find("Transferencia"));
  if (const Value* r = e.find("Realizado"); r && r->type() == Value::Type::String)
    k.realizado = r->text();
  return k;
}

// The halves an operation on `e` acts on: the entry, or both halves of its transfer, outgoing
// first.
std::vector<int32_t> halvesOf(const KnownEntry& e) {
  // An entry whose other half is unknown is treated as a single one. With id 8, par 7 and
  // transferencia 2 the result is {7, 8}.
  if (e.transferencia == 0 || e.par == 0) return {e.id};
  return e.transferencia == 1 ? std::vector<int32_t>{e.id, e.par}
                              : std::vector<int32_t>{e.par, e.id};
}

// Reads the history instead of Lancamentos, limited to one user and to rows with IdAcao 1. The
// oldest row comes first, and resolve takes that one.
std::vector<int32_t> idsWithTag(engine::Connection& db, int32_t userId, const std::string& tag) {
  engine::Sql sql("SELECT Id FROM HistoricosDeLancamentos WHERE IdAcao = 1 AND IdUsuario = ");
  sql.bind(int64_t{userId}) << " AND Historico = ";
  sql.bind(tag) << " ORDER BY IdHistorico";
  std::vector<int32_t> ids;
  auto cur = db.open(sql);
  while (cur->next()) ids.push_back(static_cast<int32_t>(cur->integer(0)));
  return ids;
}

int64_t historyCount(engine::Connection& db, int32_t userId, int32_t id, int32_t acao) {
  engine::Sql sql("SELECT count(*) FROM HistoricosDeLancamentos WHERE Id = ");
  sql.bind(int64_t{id}) << " AND IdAcao = ";
  sql.bind(int64_t{acao}) << " AND IdUsuario = ";
  sql.bind(int64_t{userId});
  auto cur = db.open(sql);
  // count(*) without grouping yields exactly one row, even when nothing matches, so the result of
  // next needs no check.
  cur->next();
  return cur->integer(0);
}

}  // namespace

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Post:
      return "FazerLancamentoFX";
    case Kind::Transfer:
      return "FazerTransferenciaFX";
    case Kind::Delete:
      return "ExcluirLancamentoFX";
    case Kind::Reverse:
      return "EstornarLancamentoFX";
    case Kind::Settle:
      return "BaixarLancamentoFX";
    case Kind::Read:
      return "AbrirRecordsetFX";
  }
  return "?";
}

// Chooses a kind by weight among the available ones. In the adversarial mix odd workstations
// mainly settle, while even ones mainly move, delete and reverse entries around them.
Kind Workload::nextKind(OpContext& c) const {
  struct Weight {
    Kind kind;
    int weight;
  };
  static const Weight kGeneral[] = {{Kind::Post, 40},   {Kind::Transfer, 12}, {Kind::Delete, 8},
                                    {Kind::Reverse, 8}, {Kind::Settle, 20},   {Kind::Read, 12}};
  static const Weight kSettlers[] = {{Kind::Post, 35}, {Kind::Settle, 65}};
  static const Weight kDisturbers[] = {{Kind::Post, 25},
                                       {Kind::Transfer, 35},
                                       {Kind::Delete, 15},
                                       {Kind::Reverse, 15},
                                       {Kind::Settle, 10}};
  const Weight* begin = kGeneral;
  const Weight* end = std::end(kGeneral);
  if (mix_ == Mix::Adversarial && c.ws % 2 == 1) {
    begin = kSettlers;
    end = std::end(kSettlers);
  } else if (mix_ == Mix::Adversarial) {
    begin = kDisturbers;
    end = std::end(kDisturbers);
  }
  // Only available kinds enter the total, so the share of an unavailable kind is spread over the
  // others in proportion to their weights.
  int total = 0;
  for (const Weight* w = begin; w != end; ++w) total += available(w->kind) ? w->weight : 0;
  int roll = static_cast<int>(between(*c.rng, 0, total - 1));
  for (const Weight* w = begin; w != end; ++w) {
    if (!available(w->kind)) continue;
    // With the whole general table available, a roll of 55 passes Post (55 - 40 = 15) and Transfer
    // (15 - 12 = 3) and falls within the 8 of Delete.
    if (roll < w->weight) return w->kind;
    roll -= w->weight;
  }
  return Kind::Post;
}

Request Workload::next(OpContext& c) {
  const Kind k = nextKind(c);
  if (k == Kind::Post) return post(c);
  if (k == Kind::Transfer) return transfer(c);
  return onEntry(c, k);
}

Request Workload::post(OpContext& c) {
  std::mt19937_64& rng = *c.rng;
  Request r;
  r.kind = Kind::Post;
  r.op = kindName(r.kind);
  const bool vizinho = mix_ == Mix::Adversarial;
  const Code& tipo = vizinho ? oneOf(rng, kTiposVizinhos) : oneOf(rng, kTipos);
  int sign = tipo.sign != 0 ? tipo.sign : (chance(rng, 0.5) ? 1 : -1);
  if (chance(rng, 0.03)) sign = -sign;  // refused by the type's sign rule when it has one
  // Held in ten-thousandths, so hundredths are multiplied by 100 and half a cent is 50.
  int64_t scaled = 0;
  if (vizinho) {
    scaled = oneOf(rng, kValoresEspelhados) * 100;
  } else {
    // A quarter of the amounts carry four decimals, many of them halves of a cent.
    scaled = amountCents(rng) * 100;
    // The smallest amount is 100 and the largest deduction 99, so the value stays positive and the
    // sign applied below still decides its direction.
    if (chance(rng, 0.25)) scaled += chance(rng, 0.5) ? 50 : between(rng, -99, 99);
  }
  if (chance(rng, 0.01)) scaled = 0;  // refused: an entry needs an amount
  scaled *= sign;
  // Now and then the zero date, which stands for no date (the row's Data stays empty).
  const std::string data = chance(rng, 0.01) ? "1899-12-30"
                           : vizinho         ? diaCorrente(rng, c)
                                             : isoDay(static_cast<int>(between(rng, 0, kDias - 1)));
  r.tags = {tag("L", c)};
  Value q = Value::object();
  q.set("op", Value::string(r.op));
  // The time goes only into the request. The effect keeps the plain day, the form dayOf gives for
  // dates read back.
  q.set("DataPrevisao", Value::string(chance(rng, 0.1) ? data + " 14:30:00" : data));
  q.set("DataReferencia", Value::string(isoDay(static_cast<int>(between(rng, 0, kDias - 1)))));
  q.set("Valor", Value::string(Currency::fromScaled(scaled).toString()));
  q.set("Historico", Value::string(r.tags[0]));
  q.set("CodConta", Value::string(vizinho ? oneOf(rng, kContasVizinhas) : oneOf(rng, kContas)));
  // "9.99" is not among the sample types, so now and then a post names an unknown one.
  q.set("CodRecDesp", Value::string(chance(rng, 0.01) ? "9.99" : tipo.code));
  const char* centro =
      vizinho ? oneOf(rng, kCentrosVizinhos) : (chance(rng, 0.6) ? oneOf(rng, kCentros) : "");
  // An empty centre means that the field is left out of the request, not sent as an empty text.
  if (*centro) q.set("CodCentroDeCusto", Value::string(centro));
  if (chance(rng, vizinho ? 0.1 : 0.6))
    q.set("IdParceiroComl", Value::number(vizinho ? 1 : between(rng, 1, 3)));
  if (chance(rng, 0.3)) q.set("Documento", Value::string("NF " + std::to_string(c.seq)));
  r.line = json::dump(q);
  // The effect has no ids yet, because they are known only from the answer or the history.
  // confirmed or resolve fills them in.
  r.effect.kind = r.kind;
  r.effect.userId = c.userId;
  r.effect.tag = r.tags[0];
  r.effect.valorCents = Currency::fromScaled(scaled).cents();
  r.effect.data = data;
  return r;
}

Request Workload::transfer(OpContext& c) {
  std::mt19937_64& rng = *c.rng;
  Request r;
  r.kind = Kind::Transfer;
  r.op = kindName(r.kind);
  const bool vizinho = mix_ == Mix::Adversarial;
  const std::string origem = vizinho ? oneOf(rng, kContasVizinhas) : oneOf(rng, kContas);
  // One transfer in twenty deliberately names the same account twice; the ordinary draw can also
  // repeat it by chance.
  const std::string destino = chance(rng, 0.05) ? origem
                              : vizinho         ? oneOf(rng, kContasVizinhas)
                                                : oneOf(rng, kContas);
  const int64_t cents =
      (vizinho ? oneOf(rng, kValoresEspelhados) : amountCents(rng)) * (chance(rng, 0.5) ? 1 : -1);
  // The outgoing text must come first: resolve numbers the halves by their position in this list.
  r.tags = {tag("TS", c), tag("TE", c)};
  Value q = Value::object();
  q.set("op", Value::string(r.op));
  q.set("CodContaOrigem", Value::string(origem));
  q.set("CodContaDestino", Value::string(destino));
  q.set("Valor", Value::string(money(cents)));
  const std::string data =
      vizinho ? diaCorrente(rng, c) : isoDay(static_cast<int>(between(rng, 0, kDias - 1)));
  q.set("DataDaTransferencia", Value::string(data));
  q.set("HistoricoSaida", Value::string(r.tags[0]));
  q.set("HistoricoEntrada", Value::string(r.tags[1]));
  if (chance(rng, 0.3)) q.set("DocumentoSaida", Value::string("TED " + std::to_string(c.seq)));
  if (chance(rng, 0.3)) q.set("DocumentoEntrada", Value::string("TED " + std::to_string(c.seq)));
  r.line = json::dump(q);
  r.effect.kind = r.kind;
  r.effect.userId = c.userId;
  r.effect.tag = r.tags[0];
  // The request may carry either sign, but the effect describes the outgoing half, which is
  // negative: both 6000 and -6000 are recorded as -6000.
  r.effect.valorCents = cents < 0 ? cents : -cents;
  r.effect.data = data;
  return r;
}

// Builds a request on an entry the model already knows. The model is shared, so another
// workstation may change that entry before the request arrives.
Request Workload::onEntry(OpContext& c, Kind k) {
  std::mt19937_64& rng = *c.rng;
  const bool vizinho = mix_ == Mix::Adversarial;
  const std::optional<KnownEntry> picked = vizinho && k == Kind::Settle
                                               ? c.model->pickOpen(rng, staleChance_, 48)
                                               : c.model->pick(rng, staleChance_);
  // With no entry to act on, for instance early in a run, the operation becomes a post, so the
  // returned kind can differ from k.
  if (!picked) return post(c);
  const KnownEntry& e = *picked;
  Request r;
  r.kind = k;
  r.op = kindName(k);
  r.effect.kind = k;
  r.effect.userId = c.userId;
  // Deleting, reversing or settling one half of a transfer is expected to touch both, so the
  // effect lists both ids although the request names one.
  r.effect.ids = halvesOf(e);
  Value q = Value::object();
  q.set("op", Value::string(r.op));
  if (k == Kind::Read) {
    // confirmed reads the answer by column position, so the order of these columns must change
    // together with it.
    q.set("SQL", Value::string("SELECT Id, IdConcorrencia, Valor, Data, Transferencia, Realizado "
                               "FROM Lancamentos WHERE Id = " +
                               std::to_string(e.id)));
  } else if (k == Kind::Delete) {
    q.set("IdLancamento", Value::number(e.id));
    // This is the version the model last saw, which falls behind when someone else has changed the
    // entry since.
    q.set("IdConcorrencia", Value::number(e.idConcorrencia));
  } else if (k == Kind::Reverse) {
    r.effect.tag = tag("E", c);
    // Now and then a quote, which the reversal refuses in its history text.
    q.set("HistoricoDoEstorno",
          Value::string(chance(rng, 0.02) ? r.effect.tag + " 'X'" : r.effect.tag));
    q.set("IdLancamento", Value::number(e.id));
    q.set("IdConcorrencia", Value::number(e.idConcorrencia));
  } else {
    const Settlement b = settlement(c, e);
    q.set("TipoBaixa", Value::number(b.tipo));
    q.set("DataRealizacao", Value::string(b.data));
    q.set("ValorBaixado", Value::string(money(b.baixadoCents)));
    q.set("IdLancamento", Value::number(e.id));
    q.set("IdConcorrencia", Value::number(e.idConcorrencia));
    r.effect.tipoBaixa = b.tipo;
    r.effect.valorBaixadoCents = b.baixadoCents;
    r.effect.dataRealizacao = b.data;
  }
  r.line = json::dump(q);
  return r;
}

// Draws the type, date and amount of a settlement: 1 is in full, 2 in part and 3 as not realised.
// The starting point is a full settlement on the entry's own date.
Workload::Settlement Workload::settlement(OpContext& c, const KnownEntry& e) const {
  std::mt19937_64& rng = *c.rng;
  const int64_t v = e.valorCents;
  const int64_t mag = v < 0 ? -v : v;
  const int64_t sinal = v < 0 ? -1 : 1;
  Settlement b{1, e.data, v};
  if (e.transferencia != 0) {
    // Transfers keep their own date and amount whichever type is drawn: 5% are type 2, 57% type 1
    // and 38% type 3.
    b.tipo = chance(rng, 0.05) ? 2 : chance(rng, 0.6) ? 1 : 3;
    return b;
  }
  if (mix_ == Mix::Adversarial && c.ws % 2 == 0) {  // in place: in full or as not realised
    b.tipo = chance(rng, 0.7) ? 1 : 3;
    return b;
  }
  if (mix_ == Mix::Adversarial) {  // across the days of the others' operations
    b.tipo = chance(rng, 0.15) ? 3 : chance(rng, 0.6) ? 1 : 2;
    if (b.tipo == 2) {
      const int64_t parte = oneOf(rng, kValoresEspelhados);
      // The part must be smaller than the entry and have its sign. For an entry of -6000 a draw of
      // 4000 gives -4000, while a draw of 10000 is too large and gives half, -3000.
      b.baixadoCents = (parte < mag ? parte : mag / 2) * sinal;
      if (b.baixadoCents == 0) {  // a cent has no smaller part: settled in full
        b.tipo = 1;
        b.baixadoCents = v;
      }
    }
    if (b.tipo != 3 && chance(rng, 0.85)) {
      const int dias = static_cast<int>(between(rng, 1, 2));
      // Moves the date one or two days, later in 70% of the cases, so that the settled entry
      // passes others on nearby days.
      b.data = shiftDay(e.data, chance(rng, 0.7) ? dias : -dias);
    }
    return b;
  }
  b.tipo = chance(rng, 0.45) ? 1 : chance(rng, 0.55) ? 2 : 3;
  // The range 1 to mag - 1 leaves at least a hundredth on both sides. An amount too small to
  // divide is settled in full instead.
  if (b.tipo == 2 && mag > 1)
    b.baixadoCents = between(rng, 1, mag - 1) * sinal;
  else if (b.tipo == 2)
    b.tipo = 1;
  if (b.tipo != 3 && chance(rng, 0.7))
    b.data = shiftDay(e.data, static_cast<int>(between(rng, -10, 10)));
  if (b.tipo == 2 && chance(rng, 0.03))
    b.baixadoCents = v;  // refused: a partial settlement of it all
  return b;
}

// Call this only with a successful answer: the fields it expects are dereferenced without a check.
// It brings the model in line with the answer and then counts the operation as committed.
void Workload::confirmed(OpContext& c, Request& r, const Value& response) {
  LedgerModel& m = *c.model;
  switch (r.kind) {
    case Kind::Post: {
      const KnownEntry e = fromEntryJson(*response.find("lancamento"));
      m.remember(e);
      r.effect.ids = {e.id};
      break;
    }
    case Kind::Transfer: {
      const auto& halves = response.find("lancamentos")->items();
      // The outgoing half is expected first, and at throws when there are fewer than two.
      KnownEntry out = fromEntryJson(halves.at(0)), in = fromEntryJson(halves.at(1));
      // Linking the halves lets halvesOf name both when a later operation picks either of them.
      out.par = in.id;
      in.par = out.id;
      m.remember(out);
      m.remember(in);
      r.effect.ids = {out.id, in.id};
      break;
    }
    case Kind::Delete:
      for (int32_t id : r.effect.ids) m.update(id, [](KnownEntry& k) { k.gone = true; });
      break;
    case Kind::Reverse:
      for (int32_t id : r.effect.ids) {
        m.update(id, [&](KnownEntry& k) {
          k.realizado = "E";
          // The version of the incoming half (transferencia 2) stays as it was; the outgoing half
          // and ordinary entries go up by one.
          if (k.transferencia != 2) ++k.idConcorrencia;
        });
      }
      break;
    case Kind::Settle: {
      const KnownEntry e = fromEntryJson(*response.find("lancamento"));
      for (int32_t id : r.effect.ids) {
        m.update(id, [&](KnownEntry& k) {
          k.realizado = e.realizado;
          // The answer describes only the entry named in the request. The other half goes up from
          // its own version and keeps its own amount and date.
          k.idConcorrencia = id == e.id ? e.idConcorrencia : k.idConcorrencia + 1;
          if (id == e.id) {
            k.valorCents = e.valorCents;
            k.data = e.data;
          }
        });
      }
      break;
    }
    case Kind::Read: {
      const Value* linhas = response.find("linhas");
      // No row means that the entry no longer exists, so the model stops treating it as present.
      if (!linhas || linhas->items().empty()) {
        for (int32_t id : r.effect.ids) m.update(id, [](KnownEntry& k) { k.gone = true; });
        return;
      }
      const auto& row = linhas->items()[0].items();
      m.update(intOf(&row.at(0)), [&](KnownEntry& k) {
        k.idConcorrencia = intOf(&row.at(1));
        k.valorCents = centsOf(&row.at(2));
        k.data = dayOf(&row.at(3));
        k.realizado = row.at(5).text();
      });
      return;  // a read commits nothing
    }
  }
  m.commit(r.effect);
}

// Returns true when the database shows that the operation was committed, after bringing the model
// up to date. False means that no trace was found or that only one half was, in which case problem
// says so.
bool Workload::resolve(engine::Connection& reader, OpContext& c, Request& r, std::string& problem) {
  LedgerModel& m = *c.model;
  if (r.kind == Kind::Read) return false;
  if (r.kind == Kind::Post || r.kind == Kind::Transfer) {
    std::vector<int32_t> ids;
    for (const auto& t : r.tags) {
      const std::vector<int32_t> found = idsWithTag(reader, c.userId, t);
      if (found.size() > 1) problem = "history text '" + t + "' recorded more than once";
      if (!found.empty()) ids.push_back(found[0]);
    }
    // No history text at all means nothing was stored; some but not all of them means half a
    // transfer.
    if (ids.empty()) return false;
    if (ids.size() != r.tags.size()) {
      problem = "transfer " + r.tags[0] + " stored with one half only";
      return false;
    }
    r.effect.ids = ids;
    for (size_t i = 0; i < ids.size(); ++i) {
      KnownEntry e;
      e.id = ids[i];
      // With ids {21, 22}, entry 21 becomes the outgoing half (1) with par 22, and entry 22 the
      // incoming half (2) with par 21.
      e.transferencia = r.kind == Kind::Transfer ? static_cast<int>(i) + 1 : 0;
      e.par = r.kind == Kind::Transfer ? ids[1 - i] : 0;
      m.remember(e);
    }
  } else {
    // One more history row of this user for every half acted on means it was committed.
    int committedHalves = 0;
    const auto rows = historyRowsOf(r.effect);
    // If the history holds 3 matching rows and the model has counted 2, this operation added the
    // third. The comparison needs every earlier commit of this user to be in the model already;
    // rows of other users are filtered out by the query.
    for (const auto& [id, acao] : rows)
      committedHalves +=
          historyCount(reader, c.userId, id, acao) > m.committedRows(c.userId, id, acao);
    if (committedHalves == 0) return false;
    if (committedHalves != static_cast<int>(rows.size())) {
      problem = std::string(r.op) + " of " + std::to_string(r.effect.ids[0]) +
                " recorded for one half only";
      return false;
    }
  }
  // Must follow remember, which stored new entries with little more than their ids; amount, date
  // and version come from the row itself.
  refreshFromDatabase(reader, m, r.effect.ids);
  // Without this the next resolve on the same entry would take the rows just found for new ones.
  m.commit(r.effect);
  return true;
}

void refreshFromDatabase(engine::Connection& reader, LedgerModel& model,
                         const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    engine::Sql sql(
        "SELECT IdConcorrencia, Valor, Data, Transferencia, Realizado FROM Lancamentos WHERE Id "
        "= ");
    sql.bind(int64_t{id});
    auto cur = reader.open(sql);
    const bool found = cur->next();
    // The callback reads the current row of cur, so the cursor must stay open and in place until
    // update returns.
    model.update(id, [&](KnownEntry& k) {
      // Works both ways: a missing row marks the entry as gone, and an existing one clears an
      // earlier mark.
      k.gone = !found;
      if (!found) return;
      k.idConcorrencia = static_cast<int32_t>(cur->integer(0));
      // The column is read directly as whole hundredths, unlike the text in JSON answers, which
      // centsOf has to parse.
      k.valorCents = cur->integer(1);
      k.data = cur->isNull(2) ? std::string() : cur->text(2);
      k.transferencia = static_cast<int>(cur->integer(3));
      k.realizado = cur->text(4);
    });
  }
}

}  // namespace fluxora::reliability
