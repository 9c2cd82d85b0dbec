// A digest of a database's whole content (its tables, indexes, triggers and functions, every row
// of every table, and on a file the user version), to show that a refused request changed
// nothing. On either engine.
#pragma once

#include <strings.h>

#include <algorithm>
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

inline uint64_t valueDigest(uint64_t h, const engine::Value& v) {
  // The kind of each value takes part, so 1 and '1' differ.
  h = fnv1a(h, std::to_string(v.index()));
  if (auto p = std::get_if<int64_t>(&v)) h = fnv1a(h, std::to_string(*p));
  if (auto p = std::get_if<double>(&v)) h = fnv1a(h, std::to_string(*p));
  if (auto p = std::get_if<std::string>(&v)) h = fnv1a(h, *p);
  return h;
}

// The schema objects: (kind, name, definition), tables first by kind "table".
inline engine::ResultSet schemaObjects(engine::Connection& db) {
  if (db.kind() == engine::Connection::Kind::File)
    return db.query(
        engine::Sql("SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY type, name"));
  return db.query(engine::Sql(
      "SELECT kind, name, def FROM ("
      " SELECT CASE c.relkind WHEN 'r' THEN 'table' ELSE c.relkind::text END AS kind,"
      " c.relname::text AS name, coalesce(pg_get_indexdef(c.oid), '') AS def"
      " FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace"
      " UNION ALL SELECT 'trigger', t.tgname::text, pg_get_triggerdef(t.oid) FROM pg_trigger t"
      " JOIN pg_class c ON c.oid = t.tgrelid"
      " WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace"
      " UNION ALL SELECT 'function', p.proname::text, pg_get_functiondef(p.oid) FROM pg_proc p"
      " WHERE p.pronamespace = current_schema()::regnamespace AND p.prokind = 'f'"
      ") AS o ORDER BY kind, name, def"));
}

// Reads everything in one read state. With `only`, the rows of those tables alone.
inline uint64_t tableDigest(engine::Connection& db, const std::set<std::string>& only = {}) {
  uint64_t h = 14695981039346656037ull;
  db.beginSnapshot();
  struct End {
    engine::Connection& db;
    ~End() { db.endSnapshot(); }
  } end{db};
  const bool file = db.kind() == engine::Connection::Kind::File;
  for (const auto& row : schemaObjects(db).rows) {
    const std::string name = std::get<std::string>(row[1]);
    if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& o) {
          return strcasecmp(o.c_str(), name.c_str()) == 0;
        }))
      continue;
    for (const auto& v : row) h = fnv1a(h, std::get<std::string>(v));
    if (std::get<std::string>(row[0]) != "table") continue;
    std::string order = "rowid";
    if (!file) {
      auto cols = db.open(engine::Sql("SELECT * FROM \"" + name + "\" WHERE 1 = 0"));
      order.clear();
      for (int i = 1; i <= cols->columnCount(); ++i)
        order += (i > 1 ? ", " : "") + std::to_string(i);
    }
    auto cur = db.open(engine::Sql("SELECT * FROM \"" + name + "\" ORDER BY " + order));
    while (cur->next())
      for (int i = 0; i < cur->columnCount(); ++i) h = valueDigest(h, cur->value(i));
  }
  if (!file) return h;
  auto cur = db.open(engine::Sql("PRAGMA user_version"));
  cur->next();
  return fnv1a(h, std::to_string(cur->integer(0)));
}

}  // namespace fluxora::testing
