/*
 * Keeps the expected state of a run behind a single mutex. Knowledge of entries comes in through
 * remember and update and goes out of the pick methods as copies, while commit appends to the log
 * and counts the history rows that historyRowsOf derives. Nothing is erased, deleted entries
 * included, so an Id once listed can still be looked up.
 */
#include "ledger_model.h"

namespace fluxora::reliability {

std::vector<std::pair<int32_t, int32_t>> historyRowsOf(const Committed& c) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  int32_t acao = 0;
  switch (c.kind) {
    case Kind::Post:
    case Kind::Transfer:
      acao = 1;
      break;
    case Kind::Delete:
      acao = 3;
      break;
    case Kind::Reverse:
      acao = 6;
      break;
    // A lone entry gives 4, 9 or 5 for tipoBaixa 1, 2 or anything else.
    case Kind::Settle:
      // Both halves of a transfer record a settlement with 4, whatever its kind.
      acao = c.ids.size() == 2 ? 4 : c.tipoBaixa == 1 ? 4 : c.tipoBaixa == 2 ? 9 : 5;
      break;
    case Kind::Read:
      return rows;
  }
  for (int32_t id : c.ids) rows.emplace_back(id, acao);
  return rows;
}

// A known Id is overwritten but not listed again, so ids_ has no duplicates and keeps the order of
// first sight, on which the `recent` window relies.
void LedgerModel::remember(const KnownEntry& e) {
  std::lock_guard<std::mutex> lock(mu_);
  auto [it, added] = entries_.emplace(e.id, e);
  if (added) {
    ids_.push_back(e.id);
  } else {
    it->second = e;
  }
}

std::optional<KnownEntry> LedgerModel::pick(std::mt19937_64& rng, double staleChance) {
  std::lock_guard<std::mutex> lock(mu_);
  return pickLocked(rng, staleChance, false, ids_.size());
}

std::optional<KnownEntry> LedgerModel::pickOpen(std::mt19937_64& rng, double staleChance,
                                                size_t recent) {
  std::lock_guard<std::mutex> lock(mu_);
  return pickLocked(rng, staleChance, true, recent);
}

// The caller holds mu_. With 100 ids and `recent` 20 the draw covers indexes 80 to 99.
std::optional<KnownEntry> LedgerModel::pickLocked(std::mt19937_64& rng, double staleChance,
                                                  bool open, size_t recent) {
  if (ids_.empty()) return std::nullopt;
  const size_t first = ids_.size() > recent ? ids_.size() - recent : 0;
  auto any = [&] {
    return ids_[std::uniform_int_distribution<size_t>(first, ids_.size() - 1)(rng)];
  };
  int32_t id = any();
  // A few tries find an open forecast in a ledger where many are settled already.
  for (int tries = 0; open && tries < 16; ++tries, id = any()) {
    const KnownEntry& k = entries_.at(id);
    if (!k.gone && k.realizado == "?" && k.transferencia == 0) break;
  }
  KnownEntry e = entries_.at(id);
  // Alters only the returned copy: 7 becomes 6 or 8, and 0 becomes 1.
  if (std::uniform_real_distribution<double>(0, 1)(rng) < staleChance)
    e.idConcorrencia += e.idConcorrencia > 0 && (rng() & 1) ? -1 : 1;
  return e;
}

// `change` runs under mu_, so it must not call back into the model, whose public methods lock it
// again.
void LedgerModel::update(int32_t id, const std::function<void(KnownEntry&)>& change) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(id);
  if (it != entries_.end()) change(it->second);
}

void LedgerModel::commit(const Committed& c) {
  std::lock_guard<std::mutex> lock(mu_);
  log_.push_back(c);
  for (const auto& [id, acao] : historyRowsOf(c)) ++rows_[{c.userId, id, acao}];
}

std::vector<Committed> LedgerModel::committed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

std::map<int32_t, KnownEntry> LedgerModel::entries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_;
}

int64_t LedgerModel::committedRows(int32_t userId, int32_t id, int32_t acao) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = rows_.find({userId, id, acao});
  return it == rows_.end() ? 0 : it->second;
}

}  // namespace fluxora::reliability
