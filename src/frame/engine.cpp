#include "frame/engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fluxora::engine {

ResultSet Connection::query(const Sql& sql) {
  ResultSet rs;
  auto cur = open(sql);
  for (int i = 0; i < cur->columnCount(); ++i) rs.columns.push_back(cur->column(i));
  while (cur->next()) {
    std::vector<Value> row;
    row.reserve(rs.columns.size());
    for (int i = 0; i < cur->columnCount(); ++i) row.push_back(cur->value(i));
    rs.rows.push_back(std::move(row));
  }
  return rs;
}

int64_t integerOf(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

std::string textOf(const Value& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto b = std::get_if<bool>(&v)) return *b ? "1" : "0";
  if (auto d = std::get_if<double>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  return {};
}

void Connection::runBatch(std::vector<Batched>& batch) {
  const bool read = depth() == 0;
  if (read) beginSnapshot();
  struct EndRead {
    Connection* db;
    bool read;
    ~EndRead() {
      if (read) db->endSnapshot();
    }
  } endRead{this, read};
  const FluxoraError* stop = nullptr;
  for (Batched& b : batch) {
    if (stop) {
      b.failure = *stop;
      continue;
    }
    try {
      if (b.query) {
        b.rows = query(b.sql);
      } else {
        b.changed = execute(b.sql);
      }
    } catch (const FluxoraError& e) {
      b.failure = e;
      stop = &*b.failure;
    }
  }
}

size_t Batch::add(Sql sql) {
  items_.push_back(Batched{std::move(sql), false, 0, {}, std::nullopt});
  return items_.size() - 1;
}

size_t Batch::addQuery(Sql sql) {
  items_.push_back(Batched{std::move(sql), true, 0, {}, std::nullopt});
  return items_.size() - 1;
}

void Batch::run() {
  if (ran_ || items_.empty()) return;
  ran_ = true;
  db_.runBatch(items_);
}

void Batch::runWithBegin() {
  ran_ = db_.beginLevelWith(items_);
}

bool Connection::beginLevelWith(std::vector<Batched>&) {
  beginLevel();
  return false;
}

const Batched& Batch::item(size_t i) const {
  if (!ran_) throw std::logic_error("Batch: read before run");
  const Batched& b = items_.at(i);
  if (b.failure) throw *b.failure;
  return b;
}

int64_t Batch::changed(size_t i) const {
  return item(i).changed;
}

const ResultSet& Batch::rows(size_t i) const {
  return item(i).rows;
}

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The query part of a URI without its password=... parameters.
std::string withoutPasswordParameter(std::string_view query) {
  std::string out;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    const std::string key = percentDecoded(item.substr(0, item.find('=')));
    if (key != "password" && !item.empty()) {
      if (!out.empty()) out += '&';
      out += item;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

bool isServerUri(std::string_view target) {
  for (std::string_view scheme : kSchemes)
    if (target.substr(0, scheme.size()) == scheme) return true;
  return false;
}

std::string shownTarget(std::string_view target) {
  if (!isServerUri(target)) return std::string(target);
  const size_t rest = target.find("://") + 3;
  std::string out(target.substr(0, rest));
  // The credentials end at the first "@" before any "/", as libpq reads them.
  size_t at = rest;
  while (at < target.size() && target[at] != '@' && target[at] != '/') ++at;
  size_t hostStart = rest;
  if (at < target.size() && target[at] == '@') {
    const std::string_view userinfo = target.substr(rest, at - rest);
    out += userinfo.substr(0, userinfo.find(':'));
    out += '@';
    hostStart = at + 1;
  }
  const size_t q = target.find('?', hostStart);
  if (q == std::string_view::npos) return out + std::string(target.substr(hostStart));
  out += target.substr(hostStart, q - hostStart);
  const std::string query = withoutPasswordParameter(target.substr(q + 1));
  return query.empty() ? out : out + "?" + query;
}

std::unique_ptr<Connection> open(const OpenOptions& options) {
  return isServerUri(options.path) ? openPostgres(options) : openSqlite(options);
}

}  // namespace fluxora::engine
