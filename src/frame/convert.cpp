/*
 * Turns the library's values into statement values, and result columns back into typed values. On
 * the way out, NtoDB, StoDB, DataSQL and dateValue map blanks, zeros and zero dates to NULL or a
 * chosen default. On the way back, toRecordset passes each cell through fromColumn, which uses the
 * column's declared type to tell amounts, flags and dates from plain integers and texts. The
 * lenient readers then replace missing values with a default, while toInt32, toCurrency and toStr
 * raise an error. No state is kept between calls.
 */
#include "frame/convert.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "frame/raise.h"
#include "frame/text.h"

namespace fluxora {

namespace {
constexpr int32_t kTypeMismatch = 13;
const char* const kNaoNumerico = "Valor não numérico.";

[[noreturn]] void typeMismatch() {
  throw FluxoraError(kTypeMismatch, "Tipos incompatíveis.");
}

// Parses a Brazilian number (optional sign, digits with "." group marks, optional "," and
// decimals). Returns false when the text is not such a number.
bool parseBrazilian(std::string_view t, std::string& normalized) {
  size_t i = 0;
  normalized.clear();
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    if (t[i] == '-') normalized += '-';
    ++i;
  }
  size_t digits = 0;
  for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i) {
    // Group marks are dropped without checking their position, so "1.234,50" becomes "1234.50" and
    // "12.34" becomes "1234". A point never acts as the decimal mark here.
    if (t[i] == '.') continue;
    normalized += t[i];
    ++digits;
  }
  if (i < t.size() && t[i] == ',') {
    normalized += '.';
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits)
      normalized += t[i];
  }
  // One digit on either side of the comma is enough: ",5" and "5," pass, while "", "-" and "," do
  // not. Leftover characters, such as a second comma, also fail.
  return digits > 0 && i == t.size();
}

bool isNumericText(const std::string& s) {
  std::string n;
  return parseBrazilian(text::trim(s), n);
}
}  // namespace

engine::Value NtoDB(std::string_view raw, const engine::Value& def) {
  const std::string t = text::trim(raw);
  if (t.empty()) return def;
  std::string n;
  if (!parseBrazilian(t, n)) throw FluxoraError(FX_ERRO_LANCAMENTO, kNaoNumerico, "NtoDB");
  const double value = std::strtod(n.c_str(), nullptr);
  // A number of hundreds of digits does not fit: an overflow, never an infinity in a statement.
  if (!std::isfinite(value)) throw FluxoraError(6, "Estouro de capacidade.", "NtoDB");
  // Zero counts as not given: "0,00" yields `def`, which is NULL unless the caller chose
  // otherwise.
  if (value == 0) return def;
  // Whole numbers are read again as integers, since a double loses exact digits above 2^53. The
  // limit stays below the int64 maximum of about 9.22e18. "1.234" gives the integer 1234,
  // "1.234,5" the double 1234.5.
  if (n.find('.') == std::string::npos && std::fabs(value) < 9.0e18) {
    return static_cast<int64_t>(std::strtoll(n.c_str(), nullptr, 10));
  }
  return value;
}

engine::Value StoDB(const std::string& s, const std::string& def) {
  if (!s.empty()) return s;
  // Only `def` has this special reading; an `s` of "NULL" has already been returned as ordinary
  // text.
  if (strcasecmp(def.c_str(), "NULL") == 0) return engine::nullValue();
  return def;
}

engine::Value DataSQL(DateTime d, int32_t kind) {
  if (d.isZero()) return engine::nullValue();
  switch (kind) {
    case 1:
      return d.isoDateTime();
    case 2:
      return d.isoDate();
    case 3:
      // Taking away the seconds of the day's start leaves the time of day: 14:30:00 leaves 52200
      // seconds.
      return DateTime::fromSeconds(d.seconds() - d.dateOnly().seconds()).isoDateTime();
    default:
      throw FluxoraError(FX_ERRO_LANCAMENTO, "Formato de data inválido.", "DataSQL");
  }
}

engine::Value dateValue(const Variant& v) {
  if (auto d = v.toDate()) return DataSQL(*d, 2);
  return engine::nullValue();
}

std::string NullToStr(const Variant& v, const std::string& def) {
  // Only null takes the default; an empty Variant goes through toText.
  return v.isNull() ? def : v.toText();
}

bool VarToBool(const Variant& v, bool def) {
  if (v.isNull() || v.isEmpty()) return def;
  if (v.isText()) {
    const std::string t = text::trim(v.asText());
    if (t.empty()) return def;
    if (strcasecmp(t.c_str(), "TRUE") == 0) return true;
    if (strcasecmp(t.c_str(), "FALSE") == 0) return false;
    std::string n;
    if (parseBrazilian(t, n)) return std::strtod(n.c_str(), nullptr) != 0;  // "-1" is true
    // Text that is neither a flag word nor a number is false, even when `def` is true.
    return false;
  }
  switch (v.kind()) {
    case Variant::Kind::Boolean:
      return v.asBool();
    case Variant::Kind::Integer:
      return v.asInteger() != 0;
    case Variant::Kind::Currency:
      return !v.asCurrency().isZero();
    case Variant::Kind::Double:
      return v.asDouble() != 0;
    case Variant::Kind::Date:
      return !v.asDate().isZero();
    default:
      return false;
  }
}

Variant NullToValue(const Variant& v, const Variant& def) {
  if (v.isNull() || v.isEmpty()) return def;
  if (v.isText()) {
    if (text::trim(v.asText()).empty()) return def;
    // The value keeps its kind: the text "1.234" stays text, and a zero is kept, unlike in NtoDB.
    if (isNumericText(v.asText()) || v.toDate()) return v;
    throw FluxoraError(FX_ERRO_LANCAMENTO, kNaoNumerico);
  }
  return v;  // numbers, booleans and dates
}

Variant fromColumn(const engine::Value& v, const std::string& declType) {
  if (engine::isNull(v)) return Variant::null();
  if (const int64_t* i = std::get_if<int64_t>(&v)) {
    // Amounts are stored in hundredths, so 1050 in a CURRENCY column reads as 10.50.
    if (strcasecmp(declType.c_str(), "CURRENCY") == 0) return Currency::fromCents(*i);
    if (strcasecmp(declType.c_str(), "BOOLEAN") == 0) return *i != 0;
    return *i;
  }
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  const std::string& s = std::get<std::string>(v);
  if (strcasecmp(declType.c_str(), "DATE") == 0 || strcasecmp(declType.c_str(), "DATETIME") == 0) {
    // A text that is not an ISO date falls through and is returned as text.
    if (auto dt = DateTime::parseIso(s)) return *dt;
  }
  return s;
}

Recordset toRecordset(const engine::ResultSet& rs) {
  std::vector<std::string> names;
  for (const auto& c : rs.columns) names.push_back(c.name);
  std::vector<std::vector<Variant>> rows;
  rows.reserve(rs.rows.size());
  for (const auto& r : rs.rows) {
    std::vector<Variant> row;
    row.reserve(r.size());
    // Relies on no row having more cells than rs.columns has entries.
    for (size_t i = 0; i < r.size(); ++i) row.push_back(fromColumn(r[i], rs.columns[i].declType));
    rows.push_back(std::move(row));
  }
  return Recordset(std::move(names), std::move(rows));
}

int32_t toInt32(const Variant& v) {
  int64_t n;
  switch (v.kind()) {
    case Variant::Kind::Integer:
      n = v.asInteger();
      break;
    case Variant::Kind::Boolean:
      // True is -1, as on the platform, not 1.
      n = v.asBool() ? -1 : 0;
      break;
    case Variant::Kind::Currency:
      // The division drops the decimals without rounding: 12.99 gives 12.
      n = v.asCurrency().scaled() / Currency::kScale;
      break;
    case Variant::Kind::Text: {
      std::string t;
      // Any comma is refused, even in "12,", because parseBrazilian writes a point for it.
      if (!parseBrazilian(text::trim(v.asText()), t) || t.find('.') != std::string::npos)
        typeMismatch();
      n = std::strtoll(t.c_str(), nullptr, 10);
      break;
    }
    default:
      typeMismatch();
  }
  // Checked in 64 bits before narrowing. strtoll stops at the int64 limits, so an overlong text
  // also ends here as an overflow.
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    throw FluxoraError(6, "Estouro de capacidade.");
  return static_cast<int32_t>(n);
}

Currency toCurrency(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Currency:
      return v.asCurrency();
    case Variant::Kind::Integer: {
      int64_t cents;
      // An integer counts whole units, so 5 becomes 500 cents; the checked product raises error 6
      // instead of wrapping.
      if (__builtin_mul_overflow(v.asInteger(), 100, &cents))
        throw FluxoraError(6, "Estouro de capacidade.");
      return Currency::fromCents(cents);
    }
    case Variant::Kind::Text:
      if (auto c = Currency::parse(text::trim(v.asText()))) return *c;
      typeMismatch();
    default:
      typeMismatch();
  }
}

std::string toStr(const Variant& v) {
  if (v.isNull()) typeMismatch();
  return v.toText();
}

}  // namespace fluxora
