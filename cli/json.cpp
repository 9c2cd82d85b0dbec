/*
 * Reads JSON text into a tree of Values and writes such a tree back as compact text. The parser
 * goes down by recursion from document() through value(), and its methods share one position, i_,
 * which each moves past what it has read. A failure leaves its message in the caller's string and
 * returns empty all the way up. Numbers stay text throughout, and plainDecimal rewrites those with
 * an exponent for readers that want plain digits.
 */
#include "json.h"

#include <cstdio>
#include <unordered_set>

#include "frame/text.h"

namespace fluxora::json {

Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.bool_ = b;
  return v;
}
// Keeping the text avoids the rounding of a binary double. It must already be a valid JSON number,
// as dumpTo writes it as it stands.
Value Value::number(std::string text) {
  Value v;
  v.type_ = Type::Number;
  v.text_ = std::move(text);
  return v;
}
Value Value::string(std::string s) {
  Value v;
  v.type_ = Type::String;
  v.text_ = std::move(s);
  return v;
}
Value Value::array() {
  Value v;
  v.type_ = Type::Array;
  return v;
}
Value Value::object() {
  Value v;
  v.type_ = Type::Object;
  return v;
}

// The reference is to the stored element, so a caller can go on filling it in place.
Value& Value::push(Value v) {
  items_.push_back(std::move(v));
  return items_.back();
}

// Appends without looking for the key, so setting one twice keeps both members; the parser refuses
// repeated names itself.
Value& Value::set(const std::string& key, Value v) {
  members_.emplace_back(key, std::move(v));
  return members_.back().second;
}

// Goes through the members in order and returns the first match, or null. The pointer is into this
// Value and must not outlive it.
const Value* Value::find(const std::string& key) const {
  for (const auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

namespace {

// Bounds the recursion, so deeply nested input ends in an error and not in an exhausted stack. The
// outermost value has depth 0, so a number inside 64 arrays is still read and one inside 65 is
// not.
constexpr int kMaxDepth = 64;

// Holds only a view of the text and a reference to the error string; both must outlive the parser.
class Parser {
 public:
  Parser(std::string_view s, std::string& error) : s_(s), error_(error) {}

  std::optional<Value> document() {
    auto v = value(0);
    if (!v) return std::nullopt;
    skipBlanks();
    // A complete value must end the text: "1 2" is refused, while trailing blanks are fine.
    if (i_ != s_.size()) return fail("conteúdo após o fim do valor JSON");
    return v;
  }

 private:
  std::optional<Value> fail(const std::string& what) {
    // The first message wins, so the innermost cause and its position survive while the callers
    // unwind.
    if (error_.empty()) error_ = "JSON inválido: " + what + " (posição " + std::to_string(i_) + ")";
    return std::nullopt;
  }

  void skipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // The first character settles the type. Only objects and arrays pass `depth` on, one higher for
  // each value they contain.
  std::optional<Value> value(int depth) {
    if (depth > kMaxDepth) return fail("aninhamento profundo demais");
    skipBlanks();
    if (i_ >= s_.size()) return fail("fim inesperado");
    const char c = s_[i_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      std::string str;
      if (!string(str)) return std::nullopt;
      return Value::string(std::move(str));
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    if (literal("true")) return Value::boolean(true);
    if (literal("false")) return Value::boolean(false);
    if (literal("null")) return Value::null();
    return fail("valor inesperado");
  }

  std::optional<Value> object(int depth) {
    ++i_;
    Value obj = Value::object();
    // The names seen so far, so that a repeated one is found at once: looking through the
    // members made an object of n members cost n² (minutes for a line of a few megabytes).
    std::unordered_set<std::string> names;
    skipBlanks();
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, obj;
    for (;;) {
      skipBlanks();
      std::string key;
      // This also refuses a comma before the closing brace, since a name must follow each comma.
      if (i_ >= s_.size() || s_[i_] != '"') return fail("esperava o nome de um campo");
      if (!string(key)) return std::nullopt;
      skipBlanks();
      if (i_ >= s_.size() || s_[i_] != ':') return fail("esperava ':'");
      ++i_;
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      // Checked after the value is read, so the reported position lies past the repeated field's
      // value.
      if (!names.insert(key).second) return fail("campo repetido '" + key + "'");
      obj.set(key, std::move(*v));
      skipBlanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, obj;
      return fail("esperava ',' ou '}'");
    }
  }

  std::optional<Value> array(int depth) {
    ++i_;
    Value arr = Value::array();
    skipBlanks();
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, arr;
    for (;;) {
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      arr.push(std::move(*v));
      skipBlanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, arr;
      return fail("esperava ',' ou ']'");
    }
  }

  std::optional<Value> number() {
    const size_t start = i_;
    auto digits = [&] {
      size_t n = 0;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_, ++n;
      return n;
    };
    if (s_[i_] == '-') ++i_;
    // A leading zero stands alone: in "012" the number ends after the 0, and the "1" left over
    // makes the caller fail.
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (digits() == 0) {
      return fail("número inválido");
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (digits() == 0) return fail("número inválido");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (digits() == 0) return fail("número inválido");
    }
    // Copied exactly as written, so "1.50" keeps its last zero.
    return Value::number(std::string(s_.substr(start, i_ - start)));
  }

  // Reads four hex digits into one 16-bit unit: "00e9" gives 0xE9. i_ may have moved when it
  // fails, which does no harm because the whole parse then stops.
  bool hex4(uint32_t& out) {
    if (i_ + 4 > s_.size()) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      out <<= 4;
      if (h >= '0' && h <= '9')
        out |= h - '0';
      else if (h >= 'a' && h <= 'f')
        out |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        out |= h - 'A' + 10;
      else
        return false;
    }
    return true;
  }

  // Reads a string, checking that its bytes are well-formed UTF-8.
  bool string(std::string& out) {
    ++i_;
    while (i_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') return ++i_, true;
      // JSON wants control characters escaped, so a raw line break inside a text is an error.
      if (c < 0x20) return fail("caractere de controle em texto"), false;
      if (c == '\\') {
        // A backslash as the last character leaves the loop and is reported as a text without end.
        if (++i_ >= s_.size()) break;
        const char e = s_[i_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            uint32_t cp;
            if (!hex4(cp)) return fail("escape \\u inválido"), false;
            // Characters above U+FFFF come as two escapes, and the second half must follow at
            // once.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              uint32_t low;
              if (!(literal("\\u") && hex4(low) && low >= 0xDC00 && low <= 0xDFFF))
                return fail("par substituto inválido"), false;
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              return fail("par substituto inválido"), false;
            }
            text::appendUtf8(out, cp);
            break;
          }
          default:
            return fail("escape inválido"), false;
        }
        continue;
      }
      // A UTF-8 sequence: check its shape and that it is not overlong or a surrogate.
      size_t len = c < 0x80             ? 1
                   : (c & 0xE0) == 0xC0 ? 2
                   : (c & 0xF0) == 0xE0 ? 3
                   : (c & 0xF8) == 0xF0 ? 4
                                        : 0;
      // Checking the length here keeps the reads below inside the text when a sequence is cut
      // short.
      if (len == 0 || i_ + len > s_.size()) return fail("UTF-8 inválido"), false;
      // Strips the length marks from the first byte, then each later byte adds six bits: C3 A9
      // gives 3, then 0xE9.
      uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s_[i_ + k]);
        if ((cc & 0xC0) != 0x80) return fail("UTF-8 inválido"), false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // Smallest code point for each length, indexed by `len`. The bytes C0 80 decode to 0, below
      // 0x80, so this longer spelling is refused.
      static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return fail("UTF-8 inválido"), false;
      out.append(s_.substr(i_, len));
      i_ += len;
    }
    return fail("texto sem fim"), false;
  }

  std::string_view s_;
  std::string& error_;
  size_t i_ = 0;
};

// Escapes what JSON requires and copies other bytes unchanged, so UTF-8 text stays readable. The
// char must be unsigned: as a signed one, a byte from 0x80 up could be negative and pass for a
// control character.
void dumpString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Recurses once per level with no depth limit of its own. Members come out in the order they were
// added.
void dumpTo(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      out += "null";
      break;
    case Value::Type::Bool:
      out += v.asBool() ? "true" : "false";
      break;
    case Value::Type::Number:
      out += v.text();
      break;
    case Value::Type::String:
      dumpString(out, v.text());
      break;
    case Value::Type::Array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.items()) {
        if (!first) out += ',';
        first = false;
        dumpTo(out, item);
      }
      out += ']';
      break;
    }
    case Value::Type::Object: {
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.members()) {
        if (!first) out += ',';
        first = false;
        dumpString(out, k);
        out += ':';
        dumpTo(out, item);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::optional<Value> parse(std::string_view text, std::string& error) {
  // Cleared first because fail() writes only into an empty string; an old message would hide the
  // new one.
  error.clear();
  Parser p(text, error);
  return p.document();
}

std::string dump(const Value& v) {
  std::string out;
  dumpTo(out, v);
  return out;
}

// Moves the decimal point by the exponent, on the digits alone: "1.5e3" gives "1500" and "1.5e-3"
// gives "0.0015". It expects a number in the form the parser accepts; text without an exponent
// comes back unchanged.
std::optional<std::string> plainDecimal(const std::string& t) {
  const size_t e = t.find_first_of("eE");
  if (e == std::string::npos) return t;
  std::string mantissa = t.substr(0, e);
  const std::string expText = t.substr(e + 1);
  // Four characters, sign included, keep stoi far from overflow.
  if (expText.size() > 4) return std::nullopt;
  const int exp = std::stoi(expText);
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  const size_t dot = mantissa.find('.');
  std::string digits = mantissa;
  // Counts the digits before the point; without a point that is all of them.
  int pointPos = static_cast<int>(mantissa.size());
  if (dot != std::string::npos) {
    digits.erase(dot, 1);
    pointPos = static_cast<int>(dot);
  }
  pointPos += exp;
  // Limits how many zeros a short text can grow into: "1e39" is written out, "1e40" is not.
  if (pointPos > 40 || pointPos < -40) return std::nullopt;
  if (pointPos <= 0) {
    // For "1.5e-3" the point lands at -2, so two zeros go in front of "15" and the point moves to
    // 0.
    digits = std::string(static_cast<size_t>(-pointPos), '0') + digits;
    pointPos = 0;
  }
  while (static_cast<int>(digits.size()) < pointPos) digits += '0';
  std::string out = digits.substr(0, static_cast<size_t>(pointPos));
  if (out.empty()) out = "0";
  const std::string frac = digits.substr(static_cast<size_t>(pointPos));
  if (!frac.empty()) out += "." + frac;
  return negative ? "-" + out : out;
}

}  // namespace fluxora::json
