// A digest of a database's whole content (schema, every row of every table, the user version),
// to show that a refused request changed nothing.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include "frame/engine.h"

namespace fluxora::testing {

inline uint64_t fnv1a(uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return (h ^ 0xFF) * 1099511628211ull;  // a separator, so "ab"+"c" differs from "a"+"bc"
}

// Reads everything in one read transaction, so it sees one consistent state. With `only`, the
// rows of those tables alone.
inline uint64_t tableDigest(engine::Connection& db, const std::set<std::string>& only = {}) {
  uint64_t h = 14695981039346656037ull;
  db.execute(engine::Sql("BEGIN"));
  struct End {
    engine::Connection& db;
    ~End() {
      try {
        db.execute(engine::Sql("COMMIT"));
      } catch (...) {
      }
    }
  } end{db};
  const engine::ResultSet schema = db.query(
      engine::Sql("SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY type, name"));
  for (const auto& row : schema.rows) {
    const std::string name = std::get<std::string>(row[1]);
    if (!only.empty() && !only.count(name)) continue;
    for (const auto& v : row) h = fnv1a(h, std::get<std::string>(v));
    if (std::get<std::string>(row[0]) != "table") continue;
    auto cur = db.open(engine::Sql("SELECT * FROM \"" + name + "\" ORDER BY rowid"));
    while (cur->next()) {
      for (int i = 0; i < cur->columnCount(); ++i) {
        const engine::Value v = cur->value(i);
        // The kind of each value takes part, so 1 and '1' differ.
        h = fnv1a(h, std::to_string(v.index()));
        if (auto p = std::get_if<int64_t>(&v)) h = fnv1a(h, std::to_string(*p));
        if (auto p = std::get_if<double>(&v)) h = fnv1a(h, std::to_string(*p));
        if (auto p = std::get_if<std::string>(&v)) h = fnv1a(h, *p);
      }
    }
  }
  auto cur = db.open(engine::Sql("PRAGMA user_version"));
  cur->next();
  return fnv1a(h, std::to_string(cur->integer(0)));
}

}  // namespace fluxora::testing
