/*
 * Holds the engine-neutral side of the database layer: cursors read into memory, batches,
 * interruption of host queries, and connection URIs. Batch gathers statements, hands them to
 * runBatch or beginLevelWith, and gives results back by place. Host queries register in a
 * process-wide set under one mutex, which interruptHostQueries walks. The URI functions share
 * credentialsEnd and queryItems to find the secret parts they hide or reject.
 */
#include "frame/engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "fluxora/errors.h"

namespace fluxora::engine {

// Columns are taken before the first next(), so a query without rows still gives its column list.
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

ResultSet readHostAnswer(Cursor& cursor, size_t maxBytes) {
  constexpr size_t kBytesPerValue = 16;
  ResultSet rs;
  const int n = cursor.columnCount();
  for (int i = 0; i < n; ++i) rs.columns.push_back(cursor.column(i));
  size_t bytes = 0;
  while (cursor.next()) {
    std::vector<Value> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      row.push_back(cursor.value(i));
      bytes += kBytesPerValue;
      if (auto t = std::get_if<std::string>(&row.back())) bytes += t->size();
    }
    // Checked once a row is complete, so the row that crosses the limit is already in memory but
    // no later one is fetched. A row of one integer and a 10-byte text counts 16 + 16 + 10 = 42
    // bytes.
    if (bytes > maxBytes)
      throw FluxoraError(kCodeTooBig, "A resposta da consulta passa do limite de " +
                                          std::to_string(maxBytes >> 20) +
                                          " MiB (FLUXORA_DB_QUERY_MAX_MB) e não foi lida: "
                                          "restrinja as linhas ou as colunas (WHERE, LIMIT).");
    rs.rows.push_back(std::move(row));
  }
  return rs;
}

namespace {

std::mutex& runningMutex() {
  static std::mutex m;
  return m;
}
std::set<const RunningHostQuery*>& running() {
  static std::set<const RunningHostQuery*> s;
  return s;
}

}  // namespace

RunningHostQuery::RunningHostQuery(std::function<void()> interrupt)
    : interrupt_(std::move(interrupt)) {
  std::lock_guard<std::mutex> l(runningMutex());
  running().insert(this);
}

RunningHostQuery::~RunningHostQuery() {
  std::lock_guard<std::mutex> l(runningMutex());
  running().erase(this);
}

std::string hostQueryInterrupted(bool stopped, int timeoutMs) {
  if (stopped) return "A consulta foi interrompida: o programa está encerrando.";
  return "A consulta passou do limite de tempo (" + std::to_string(timeoutMs) +
         " ms, FLUXORA_DB_QUERY_TIMEOUT_MS) e foi interrompida.";
}

void interruptHostQueries() {
  // Under the lock, so that no registration (and no connection behind it) ends meanwhile.
  std::lock_guard<std::mutex> l(runningMutex());
  // Callbacks run with the lock held and the mutex is not recursive, so one that creates or
  // destroys a RunningHostQuery on this thread would deadlock.
  for (const RunningHostQuery* q : running()) q->interrupt_();
}

// Reals are cut towards zero (-2.7 gives -2); a text gives its leading number, so "12ab" is 12 and
// "ab" is 0.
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
    // Seventeen significant digits let a finite double be read back to the same value, though 0.1
    // becomes 0.10000000000000001. The longest result, 24 characters, fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  return {};
}

void Connection::runBatch(std::vector<Batched>& batch) {
  const bool read = depth() == 0;
  if (read) beginSnapshot();
  // Declared after beginSnapshot, so a begin that throws is not paired with an endSnapshot, while
  // a later exit, even by exception, ends the read.
  struct EndRead {
    Connection* db;
    bool read;
    ~EndRead() {
      if (read) db->endSnapshot();
    }
  } endRead{this, read};
  // Points into the failing element, so the vector must not be resized during the loop. If the
  // second of three statements fails, the third is skipped and gets a copy of that failure.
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
  // Set before the call, so that a runBatch that throws is not started again by a second run().
  ran_ = true;
  db_.runBatch(items_);
}

void Batch::runWithBegin() {
  // If the connection only began the level, ran_ is false and the statements still need run();
  // otherwise a later run() does nothing.
  ran_ = db_.beginLevelWith(items_);
}

bool Connection::beginLevelWith(std::vector<Batched>&) {
  beginLevel();
  return false;
}

// Both readers pass through here. A place out of range makes at() throw, and a stored failure is
// thrown as a copy, so each read raises it again.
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

bool hexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// An escape that is cut short or not hexadecimal is copied as written: "a%40b" becomes "a@b",
// while "50%" and "%zz" stay unchanged.
std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) && hexDigit(s[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The items of a URI's query ("key=value" each, empty ones left out), each with its decoded key.
std::vector<std::pair<std::string, std::string_view>> queryItems(std::string_view query) {
  std::vector<std::pair<std::string, std::string_view>> items;
  // For "a=1&&b=2" start takes 0, 4, 5 and then 9, past the size of 8, which ends the loop. The
  // views returned point into the caller's text, which must outlive them.
  for (size_t start = 0; start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    if (!item.empty()) items.emplace_back(percentDecoded(item.substr(0, item.find('='))), item);
    start = end + 1;
  }
  return items;
}

// The query part of a URI without its password=... parameters.
std::string withoutPasswordParameter(std::string_view query) {
  std::string out;
  for (const auto& [key, item] : queryItems(query)) {
    // The key is compared decoded, so "p%61ssword=x" is left out too; items that stay are written
    // back as they came.
    if (key == "password") continue;
    if (!out.empty()) out += '&';
    out += item;
  }
  return out;
}

}  // namespace

bool isServerUri(std::string_view target) {
  for (std::string_view scheme : kSchemes)
    if (target.substr(0, scheme.size()) == scheme) return true;
  return false;
}

namespace {

// Where the credentials of a URI end: its last "@" before the query (npos for none). A password
// with an "@" or a "/" that is not percent-encoded is thus never taken for the host or the path.
size_t credentialsEnd(std::string_view target) {
  const size_t rest = target.find("://") + 3;
  const size_t at = target.substr(0, target.find('?', rest)).rfind('@');
  return at == std::string_view::npos || at < rest ? std::string_view::npos : at;
}

// The password= values of a URI's query, as written and decoded.
std::vector<std::string> passwordParameters(std::string_view target) {
  std::vector<std::string> out;
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return out;
  for (const auto& [key, item] : queryItems(target.substr(q + 1))) {
    const size_t eq = item.find('=');
    if (key != "password" || eq == std::string_view::npos) continue;
    // Both spellings are kept, as a message may quote either: "password=a%40b" gives "a%40b" and
    // "a@b".
    out.emplace_back(item.substr(eq + 1));
    out.push_back(percentDecoded(item.substr(eq + 1)));
  }
  return out;
}

}  // namespace

// After the scheme, "u:p@srv/db?password=x&a=1" is shown as "srv/db?a=1"; when no parameter
// remains, the "?" goes too.
std::string shownTarget(std::string_view target) {
  if (!isServerUri(target)) return std::string(target);
  const size_t rest = target.find("://") + 3;
  const size_t at = credentialsEnd(target);
  const size_t hostStart = at == std::string_view::npos ? rest : at + 1;
  std::string out(target.substr(0, rest));
  const size_t q = target.find('?', hostStart);
  if (q == std::string_view::npos) return out + std::string(target.substr(hostStart));
  out += target.substr(hostStart, q - hostStart);
  const std::string query = withoutPasswordParameter(target.substr(q + 1));
  return query.empty() ? out : out + "?" + query;
}

// By number alone FluxoraError would class 6 and 13 as Validacao (overflow, type mismatch), so
// their class is given here; codes not named take the class of their number.
FluxoraError engineFailure(int32_t code, std::string message) {
  if (code == kCodeBusy || code == kCodeLocked)
    return FluxoraError(code, std::move(message), {}, ClasseDeErro::Concorrencia);
  if (code == kCodeFull) return FluxoraError(code, std::move(message), {}, ClasseDeErro::Motor);
  return FluxoraError(code, std::move(message));
}

std::optional<std::string> uriFault(std::string_view target) {
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') continue;
    // The length test comes first so that the two characters read after it exist. "%00" is refused
    // as well, since it would decode to a null character.
    if (i + 2 >= target.size() || !hexDigit(target[i + 1]) || !hexDigit(target[i + 2]) ||
        (target[i + 1] == '0' && target[i + 2] == '0'))
      return std::string(
          "o URI de conexão tem um '%' que não inicia um caractere codificado: escreva %25 "
          "para o próprio '%'");
  }
  const size_t at = credentialsEnd(target);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t rest = target.find("://") + 3;
  // credentialsEnd took the last "@", so an earlier one is still in this span: "u:p@q@srv" has the
  // credentials "u:p@q" and is refused.
  if (target.substr(rest, at - rest).find_first_of("@/?#[]") != std::string_view::npos)
    return std::string(
        "o usuário ou a senha do URI de conexão tem um caractere que precisa ser codificado: "
        "%40 para '@', %2F para '/', %3F para '?', %23 para '#'");
  return std::nullopt;
}

std::string redactedMessage(std::string text, std::string_view target,
                            const std::string& password) {
  std::vector<std::string> secrets = passwordParameters(target);
  if (!password.empty()) secrets.push_back(password);
  if (const size_t at = credentialsEnd(target); at != std::string_view::npos) {
    const size_t rest = target.find("://") + 3;
    const std::string_view userinfo = target.substr(rest, at - rest);
    if (const size_t colon = userinfo.find(':'); colon != std::string_view::npos) {
      secrets.emplace_back(userinfo.substr(colon + 1));
      secrets.push_back(percentDecoded(userinfo.substr(colon + 1)));
    }
  }
  // Longest first: with the secrets "ab" and "abc", replacing "ab" first would turn "abc" into
  // "***c" and leave part of it showing.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    // An empty text is found at position 0 of any string, so the loop below would never end.
    if (secret.empty()) continue;
    for (size_t i; (i = text.find(secret)) != std::string::npos;)
      text.replace(i, secret.size(), "***");
  }
  return text;
}

std::unique_ptr<Connection> open(const OpenOptions& options) {
  // The schemes are matched case-sensitively; a path that starts with neither is opened as a file.
  return isServerUri(options.path) ? openPostgres(options) : openSqlite(options);
}

}  // namespace fluxora::engine
