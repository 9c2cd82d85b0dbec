/*
 * Judges a ledger by comparing what is stored with what the model holds as committed operations
 * and known entries. An external verification command and an integrity check run first; then
 * entries, history and serial are loaded inside one read snapshot and passed to the remaining
 * checks, which share those vectors and an index of counter-entries. A failed check does not stop
 * the later ones, so one run can report several independent findings. The loaders' sort order
 * matters, as the balance and creation checks walk the rows in sequence.
 */
#include "checks.h"

#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "frame/text.h"
#include "comum/json.h"
#include "workstation.h"

namespace fluxora::reliability {

namespace {

using engine::Sql;

struct Row {
  int32_t id = 0;
  std::string dataId, conta, tipo, centro, realizado, data, historico;
  // centro is read even where the column is null, so temCentro is what tells a missing centre from
  // an empty code.
  bool temCentro = false, estorno = false, estornado = false;
  int64_t parceiro = 0, valor = 0;
  // The order is account, revenue/expense, centre, partner, global. The columns read by
  // loadEntries and the expected array in recomputation follow the same order, and the index is
  // what a problem text prints.
  int64_t saldo[5] = {};
  int transferencia = 0;
  int32_t idConcorrencia = 0;
};

struct HistoryRow {
  int32_t id = 0, acao = 0, user = 0;
  bool estornado = false;
};

// DataId is the date's digits followed by the zero-padded Id (see keyOf), so sorting it as text
// gives date order and then Id order. recomputation depends on this for its running sums.
std::vector<Row> loadEntries(engine::Connection& db) {
  std::vector<Row> rows;
  auto cur = db.open(Sql(
      "SELECT Id, DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, Realizado, "
      "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, Estorno, "
      "Estornado, Transferencia, IdConcorrencia, Data, Historico FROM Lancamentos ORDER BY "
      "DataId"));
  while (cur->next()) {
    Row r;
    r.id = static_cast<int32_t>(cur->integer(0));
    r.dataId = cur->text(1);
    r.conta = cur->text(2);
    r.tipo = cur->text(3);
    r.temCentro = !cur->isNull(4);
    r.centro = cur->text(4);
    r.parceiro = cur->isNull(5) ? 0 : cur->integer(5);
    r.valor = cur->integer(6);
    r.realizado = cur->text(7);
    for (int k = 0; k < 5; ++k) r.saldo[k] = cur->integer(8 + k);
    r.estorno = cur->integer(13) != 0;
    r.estornado = cur->integer(14) != 0;
    r.transferencia = static_cast<int>(cur->integer(15));
    r.idConcorrencia = static_cast<int32_t>(cur->integer(16));
    r.data = cur->text(17);
    r.historico = cur->text(18);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Sorted by IdHistorico so that idsAndSerial can take the first row it meets for an Id as the
// earliest.
std::vector<HistoryRow> loadHistory(engine::Connection& db) {
  std::vector<HistoryRow> rows;
  auto cur =
      db.open(Sql("SELECT Id, IdAcao, IdUsuario, Estornado FROM HistoricosDeLancamentos "
                  "ORDER BY IdHistorico"));
  while (cur->next()) {
    rows.push_back({static_cast<int32_t>(cur->integer(0)), static_cast<int32_t>(cur->integer(1)),
                    static_cast<int32_t>(cur->integer(2)), cur->integer(3) != 0});
  }
  return rows;
}

// Marks the check as failed in all cases but keeps just the first 20 texts, so the length of the
// list is no count of the problems.
void note(CheckResult& c, const std::string& problem) {
  c.ok = false;
  if (c.problems.size() < 20) c.problems.push_back(problem);
}

// Collects the command's standard output; error output is not captured. A status of -1 means that
// the pipe could not be opened or that the command did not end by a normal exit, for instance
// because of a signal; otherwise it is the exit code.
std::string runCapture(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

CheckResult toolVerification(const std::string& binary, const std::string& db) {
  CheckResult c{"fluxora verificar: from-scratch recomputation"};
  int status = 0;
  const std::string out = runCapture("'" + binary + "' verificar --json '" + db + "'", status);
  std::string error;
  const auto v = json::parse(out.substr(0, out.find('\n')), error);
  if (!v || !v->find("linhasDivergentes")) {
    note(c, "unreadable output (exit " + std::to_string(status) + "): " + out.substr(0, 300));
    return c;
  }
  const std::string differing = v->find("linhasDivergentes")->text();
  c.figure = differing + " differing rows of " + v->find("linhas")->text();
  if (differing != "0" || status != 0) note(c, out.substr(0, 600));
  return c;
}

CheckResult integrity(engine::Connection& db) {
  if (db.kind() == engine::Connection::Kind::Server) {
    // The server recovers from its own log; what the ledger needs of it is that its tables read
    // back whole, with their unique keys unique.
    CheckResult c{"server: tables read back whole, unique keys unique"};
    // Each difference is the number of surplus rows: Ids 1, 2, 2 give 3 - 2 = 1.
    auto cur =
        db.open(Sql("SELECT count(*), count(*) - count(DISTINCT Id), count(*) - "
                    "count(DISTINCT DataId) FROM Lancamentos"));
    cur->next();
    if (cur->integer(1) != 0 || cur->integer(2) != 0)
      note(c, std::to_string(cur->integer(1)) + " repeated Ids, " +
                  std::to_string(cur->integer(2)) + " repeated keys");
    c.figure = std::to_string(cur->integer(0)) + " entries";
    return c;
  }
  CheckResult c{"PRAGMA integrity_check"};
  auto cur = db.open(Sql("PRAGMA integrity_check"));
  // SQLite answers with a single "ok" row when it finds nothing wrong, and otherwise with rows
  // that describe the problems.
  while (cur->next()) {
    const std::string line = cur->text(0);
    if (line != "ok") note(c, line);
  }
  c.figure = c.ok ? "ok" : "damaged";
  return c;
}

// A plain recomputation, independent of the library's: running sums per code, and each row's
// balance the sum over the codes that begin with its own.
CheckResult recomputation(const std::vector<Row>& rows) {
  CheckResult c{"independent recomputation of the five balances"};
  std::map<std::string, int64_t> contas, tipos, centros;
  std::map<int64_t, int64_t> parceiros;
  int64_t global = 0, differing = 0;
  // Lower-cases ASCII letters and leaves other bytes alone, so codes that differ in ASCII case
  // share one sum.
  auto fold = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  // A parent code gathers its children by prefix. With sums of 500 under "002" and -200 under
  // "0021", the balance for "002" is 300 and for "0021" it is -200.
  auto under = [](const std::map<std::string, int64_t>& sums, const std::string& code, bool type) {
    int64_t total = 0;
    for (const auto& [k, v] : sums) {
      if (k.compare(0, code.size(), code) != 0) continue;
      if (type && k == "001" && code != "001") continue;  // transfers count only under "001"
      total += v;
    }
    return total;
  };
  for (const Row& r : rows) {
    const std::string conta = fold(r.conta), tipo = fold(r.tipo), centro = fold(r.centro);
    // A row marked N adds nothing, yet its stored balances are still compared with the sums as
    // they stand. Amounts of 1000, 300 marked N, and -400 give global balances of 1000, 1000 and
    // 600.
    if (r.realizado != "N") {
      contas[conta] += r.valor;
      tipos[tipo] += r.valor;
      if (r.temCentro) centros[centro] += r.valor;
      if (r.parceiro) parceiros[r.parceiro] += r.valor;
      global += r.valor;
    }
    // Taken after the row's own amount was added, so a balance includes its row. A row without
    // centre or partner must have 0 stored there.
    const int64_t expected[5] = {under(contas, conta, false), under(tipos, tipo, true),
                                 r.temCentro ? under(centros, centro, false) : 0,
                                 r.parceiro ? parceiros[r.parceiro] : 0, global};
    bool differs = false;
    for (int k = 0; k < 5; ++k) {
      if (expected[k] == r.saldo[k]) continue;
      differs = true;
      note(c, "Id " + std::to_string(r.id) + " balance " + std::to_string(k) + ": stored " +
                  std::to_string(r.saldo[k]) + ", expected " + std::to_string(expected[k]));
    }
    differing += differs;
  }
  c.figure = std::to_string(differing) + " differing rows of " + std::to_string(rows.size());
  return c;
}

// Counter-entries of each committed reversal, found by its history text.
std::map<std::string, std::vector<const Row*>> counterEntriesByTag(const std::vector<Row>& rows) {
  // The pointers refer into rows, so that vector must outlive the map and must not grow or be
  // reordered meanwhile.
  std::map<std::string, std::vector<const Row*>> byTag;
  for (const Row& r : rows)
    if (r.estorno) byTag[r.historico].push_back(&r);
  return byTag;
}

CheckResult historyRows(const std::vector<HistoryRow>& history, const std::vector<Committed>& log,
                        const std::map<std::string, std::vector<const Row*>>& counters) {
  CheckResult c{"history: exactly the rows of the committed operations"};
  // Keyed by user, Id and action, with a count as the value, so that a doubled row shows up as
  // well as a missing one.
  std::map<std::tuple<int32_t, int32_t, int32_t>, int64_t> expected, actual;
  for (const Committed& op : log) {
    for (const auto& [id, acao] : historyRowsOf(op)) ++expected[{op.userId, id, acao}];
    if (op.kind != Kind::Reverse) continue;
    auto it = counters.find(op.tag);
    // A reversal owes one counter-entry for each Id it lists. They are found through the tag,
    // which must differ between reversals: two sharing a tag would each see the counter-entries of
    // both.
    const size_t want = op.ids.size();
    const size_t got = it == counters.end() ? 0 : it->second.size();
    if (got != want)
      note(c, "reversal " + op.tag + ": " + std::to_string(got) + " counter-entries, expected " +
                  std::to_string(want));
    if (it != counters.end())
      for (const Row* r : it->second) ++expected[{op.userId, r->id, 6}];
  }
  for (const HistoryRow& h : history) ++actual[{h.user, h.id, h.acao}];
  for (const auto& [k, n] : expected) {
    const auto it = actual.find(k);
    const int64_t got = it == actual.end() ? 0 : it->second;
    if (got != n)
      note(c, "user " + std::to_string(std::get<0>(k)) + ", Id " + std::to_string(std::get<1>(k)) +
                  ", action " + std::to_string(std::get<2>(k)) + ": " + std::to_string(got) +
                  " rows, expected " + std::to_string(n));
  }
  // The loop above sees the keys that were expected; this one catches rows that no committed
  // operation explains, such as traces of an operation that was not logged as committed.
  for (const auto& [k, n] : actual)
    if (!expected.count(k))
      note(c, "unexpected history: user " + std::to_string(std::get<0>(k)) + ", Id " +
                  std::to_string(std::get<1>(k)) + ", action " + std::to_string(std::get<2>(k)) +
                  " (" + std::to_string(n) + " rows)");
  c.figure = std::to_string(history.size()) + " history rows for " + std::to_string(log.size()) +
             " committed operations";
  return c;
}

// Every Id handed out was handed out once: each has one creation row (a posting or transfer
// half, action 1, or a counter-entry, action 6 on an unreversed row), the ids are exactly
// 1..Serial (no claim was lost or counted twice), and every stored row is one of them.
CheckResult idsAndSerial(const std::vector<Row>& rows, const std::vector<HistoryRow>& history,
                         int64_t serial, const std::map<int32_t, KnownEntry>& known) {
  CheckResult c{"ids unique, Serial = greatest Id handed out"};
  // Counted from history and not from the stored rows, so that the Ids of deleted entries stay in
  // the tally.
  std::map<int32_t, int> creations;
  std::set<int32_t> seen;
  for (const HistoryRow& h : history) {
    // A history row's Estornado is the entry's state after the change: a counter-entry is
    // created unreversed, a reversed entry is marked with Estornado set.
    if (seen.insert(h.id).second && !(h.acao == 1 || (h.acao == 6 && !h.estornado)))
      note(c,
           "Id " + std::to_string(h.id) + " first appears with action " + std::to_string(h.acao));
    if (h.acao == 1 || (h.acao == 6 && !h.estornado)) ++creations[h.id];
  }
  int32_t greatest = 0;
  for (const auto& [id, n] : creations) {
    if (n != 1) note(c, "Id " + std::to_string(id) + " created " + std::to_string(n) + " times");
    greatest = std::max(greatest, id);
  }
  // As many distinct Ids as Serial, with Serial as the greatest, leave no room for a gap among
  // positive Ids. Ids 1, 2 and 4 with Serial 4 give a count of 3 against 4 and fail.
  if (static_cast<int64_t>(creations.size()) != serial || greatest != serial)
    note(c, "Serial " + std::to_string(serial) + ", but " + std::to_string(creations.size()) +
                " ids created, the greatest " + std::to_string(greatest));
  for (const Row& r : rows)
    if (!creations.count(r.id))
      note(c, "stored Id " + std::to_string(r.id) + " has no creation row");
  for (const auto& [id, e] : known)
    if (!creations.count(id)) note(c, "Id " + std::to_string(id) + " handed out but never created");
  c.figure = "Serial " + std::to_string(serial) + ", " + std::to_string(creations.size()) +
             " ids created, " + std::to_string(known.size()) + " seen by the workstations";
  return c;
}

CheckResult wholeTransfers(engine::Connection& db, const std::vector<Row>& rows,
                           const std::map<int32_t, KnownEntry>& known, int64_t& pairs) {
  CheckResult c{"transfers whole: both halves and their pairing row, or nothing"};
  std::map<int32_t, int32_t> pairOf;
  auto cur = db.open(Sql("SELECT SerialSai, SerialEntra FROM Transferencias"));
  while (cur->next()) {
    const int32_t out = static_cast<int32_t>(cur->integer(0)),
                  in = static_cast<int32_t>(cur->integer(1));
    if (pairOf.count(out) || pairOf.count(in))
      note(c, "Id in two pairing rows: " + std::to_string(out));
    pairOf[out] = in;
    pairOf[in] = out;
    ++pairs;
  }
  std::map<int32_t, const Row*> byId;
  for (const Row& r : rows) byId[r.id] = &r;
  for (const Row& r : rows) {
    if (r.transferencia == 0 || r.estorno) continue;
    auto it = pairOf.find(r.id);
    if (it == pairOf.end()) {
      note(c, "transfer half " + std::to_string(r.id) + " without a pairing row");
      continue;
    }
    // The loop starts from stored rows, so a pair with both halves gone passes, while a single
    // survivor is reported.
    if (!byId.count(it->second))
      note(c, "transfer half " + std::to_string(r.id) + " stored without its other half " +
                  std::to_string(it->second));
  }
  // The count test comes before the index, which would otherwise insert a partner of 0 for an Id
  // without a pairing row.
  for (const auto& [id, e] : known)
    if (e.par && pairOf.count(id) && pairOf[id] != e.par)
      note(c, "Id " + std::to_string(id) + " paired with " + std::to_string(pairOf[id]) +
                  ", the transfer returned " + std::to_string(e.par));
  c.figure = std::to_string(pairs) + " transfers";
  return c;
}

// Rebuilds the sort key from a yyyy-mm-dd date and an Id: 2024-03-05 with Id 42 becomes
// 20240305000000042. Characters after the tenth, such as a time, are ignored.
std::string keyOf(const std::string& isoDate, int32_t id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%09d", id);
  std::string ymd;
  for (char ch : isoDate.substr(0, 10))
    if (ch != '-') ymd += ch;
  return ymd + digits;
}

// What each committed operation must have left on its entries, all of them together.
CheckResult effects(const std::vector<Row>& rows, const std::vector<Committed>& log,
                    const std::map<std::string, std::vector<const Row*>>& counters) {
  CheckResult c{"every committed operation's effect is in the ledger"};
  struct Expected {
    int64_t valor = 0;
    std::string data;
    int transferencia = 0;
    bool deleted = false, reversed = false;
    const Committed* settled = nullptr;
    const Committed* reversal = nullptr;
  };
  std::map<int32_t, Expected> want;
  for (const Committed& op : log) {
    if (op.kind == Kind::Post) {
      want[op.ids[0]] = Expected{op.valorCents, op.data, 0};
    } else if (op.kind == Kind::Transfer) {
      want[op.ids[0]] = Expected{op.valorCents, op.data, 1};
      want[op.ids[1]] = Expected{-op.valorCents, op.data, 2};
    }
  }
  // A second pass, so that the result does not depend on whether an entry's creation comes before
  // its later changes in the log.
  for (const Committed& op : log) {
    for (int32_t id : op.ids) {
      // An Id with no creation in the log has no known starting values and is passed over.
      if (!want.count(id)) continue;
      Expected& e = want[id];
      if (op.kind == Kind::Delete) e.deleted = true;
      if (op.kind == Kind::Reverse) e.reversed = true, e.reversal = &op;
      if (op.kind == Kind::Settle) {
        if (e.settled) note(c, "Id " + std::to_string(id) + " settled twice");
        e.settled = &op;
      }
    }
  }
  std::map<int32_t, const Row*> byId;
  for (const Row& r : rows) byId[r.id] = &r;
  int64_t checked = 0;
  for (const auto& [id, e] : want) {
    const auto it = byId.find(id);
    const std::string who = "Id " + std::to_string(id) + ": ";
    if (e.deleted) {
      if (it != byId.end()) note(c, who + "deleted, but still stored");
      continue;
    }
    if (it == byId.end()) {
      note(c, who + "lost (no committed deletion)");
      continue;
    }
    const Row& r = *it->second;
    ++checked;
    // A settlement moves the entry to the realisation date, except for kind 3 and for transfer
    // halves, which keep the original date.
    const bool moves = e.settled && e.settled->tipoBaixa != 3 && e.transferencia == 0;
    // Kind 2 replaces the amount: an entry of 10000 settled for 4000 must be stored as 4000.
    const int64_t valor =
        e.settled && e.settled->tipoBaixa == 2 ? e.settled->valorBaixadoCents : e.valor;
    const std::string data = moves ? e.settled->dataRealizacao : e.data;
    // Reversal outranks settlement, so an entry both settled and reversed is expected as E.
    const std::string realizado = e.reversed  ? "E"
                                  : e.settled ? (e.settled->tipoBaixa == 3 ? "N" : "S")
                                              : "?";
    // Settling and reversing each raise the version by one, except that a reversal leaves the
    // version of a transfer's second half alone. Settled and then reversed, the first half expects
    // 2 and the second 1.
    const int32_t idConc = (e.settled ? 1 : 0) + (e.reversed && e.transferencia != 2 ? 1 : 0);
    if (r.valor != valor)
      note(c, who + "Valor " + std::to_string(r.valor) + ", expected " + std::to_string(valor));
    // The zero date is stored as no date at all.
    const std::string stored = r.data.empty() ? "1899-12-30" : r.data.substr(0, 10);
    if (stored != data) note(c, who + "Data " + r.data + ", expected " + data);
    if (r.dataId != keyOf(data, id)) note(c, who + "DataId " + r.dataId);
    if (r.realizado != realizado)
      note(c, who + "Realizado " + r.realizado + ", expected " + realizado);
    if (r.estornado != e.reversed) note(c, who + "Estornado differs");
    if (r.transferencia != e.transferencia) note(c, who + "Transferencia differs");
    if (r.idConcorrencia != idConc)
      note(c, who + "IdConcorrencia " + std::to_string(r.idConcorrencia) + ", expected " +
                  std::to_string(idConc));
    // One match in the same account suffices here; whether the number of counter-entries is right
    // is tested in historyRows.
    if (e.reversed) {
      const auto ct = counters.find(e.reversal->tag);
      bool found = false;
      if (ct != counters.end())
        for (const Row* x : ct->second)
          found |= x->conta == r.conta && x->valor == -r.valor && x->realizado == "E";
      if (!found) note(c, who + "no counter-entry of the opposite amount in its account");
    }
  }
  c.figure = std::to_string(checked) + " entries checked against " + std::to_string(log.size()) +
             " committed operations";
  return c;
}

}  // namespace

// The workstations should have finished: an operation committed after the snapshot began could be
// in the model but not in the rows, and a new entry would then be reported as lost. The transfer
// and counter-entry figures are added to, not assigned, so they should start at zero.
std::vector<CheckResult> checkLedger(const std::string& binary, const std::string& db,
                                     const LedgerModel& model, LedgerFigures& figures) {
  std::vector<CheckResult> results;
  results.push_back(toolVerification(binary, db));
  auto reader = openReader(db);
  results.push_back(integrity(*reader));
  reader->beginSnapshot();  // one consistent state for the rest
  const std::vector<Row> rows = loadEntries(*reader);
  const std::vector<HistoryRow> history = loadHistory(*reader);
  auto cur = reader->open(Sql("SELECT Serial FROM Serial"));
  cur->next();
  const int64_t serial = cur->integer(0);
  cur.reset();
  const std::vector<Committed> log = model.committed();
  const std::map<int32_t, KnownEntry> known = model.entries();
  const auto counters = counterEntriesByTag(rows);
  results.push_back(recomputation(rows));
  results.push_back(historyRows(history, log, counters));
  results.push_back(idsAndSerial(rows, history, serial, known));
  results.push_back(wholeTransfers(*reader, rows, known, figures.transfers));
  results.push_back(effects(rows, log, counters));
  // Ended after the checks because wholeTransfers still queries through the reader and has to see
  // the same state as the loaded rows.
  reader->endSnapshot();
  figures.entries = static_cast<int64_t>(rows.size());
  figures.historyRows = static_cast<int64_t>(history.size());
  figures.serial = serial;
  for (const auto& [t, list] : counters)
    figures.counterEntries += static_cast<int64_t>(list.size());
  return results;
}

}  // namespace fluxora::reliability
