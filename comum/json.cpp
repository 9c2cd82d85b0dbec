// The automation interface's JSON, read by nlohmann-json's SAX parser and written through its
// serializer. Values keep each number's text (an amount never passes through a binary float),
// and a refused line is described in the interface's own words, at the byte where it goes wrong.
#include "comum/json.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace fluxora::json {

Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.bool_ = b;
  return v;
}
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

Value& Value::push(Value v) {
  items_.push_back(std::move(v));
  return items_.back();
}

Value& Value::set(const std::string& key, Value v) {
  members_.emplace_back(key, std::move(v));
  return members_.back().second;
}

const Value* Value::find(const std::string& key) const {
  for (const auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

namespace {

constexpr size_t kMaxDepth = 64;

// The reader's instance of the library: numbers that are not integers are converted as long
// double only to check that they are numbers at all; the contract keeps their text, and the
// wider range means that no number a parameter could be written with is refused as JSON.
using Reader = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                    std::uint64_t, long double>;

// A byte iterator that reads through a position held outside it, so that the builder knows how
// far the library's lexer has read when an event arrives (the lexer works on copies).
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  explicit TrackedIterator(const char** position) : position_(position) {}

  reference operator*() const { return **position_; }
  TrackedIterator& operator++() {
    ++*position_;
    return *this;
  }
  friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) {
    return *a.position_ == *b.position_;
  }
  friend bool operator!=(const TrackedIterator& a, const TrackedIterator& b) { return !(a == b); }

 private:
  const char** position_;
};

bool isNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}
bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}
bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Where a fault stands in the text, found from where the library's lexer stopped: the start of
// the token that is out of place, the first byte of a malformed UTF-8 sequence, the byte after a
// bad escape (the positions the contract has always given).
class Locator {
 public:
  explicit Locator(std::string_view text) : t_(text) {}

  // The start of the well-formed token whose last byte is at `last`; the end of the text for
  // the end of the input.
  size_t tokenEndingAt(size_t last) const {
    if (last >= t_.size()) return t_.size();
    const char c = t_[last];
    if (c == '"') return openingQuote(last);
    if (c >= '0' && c <= '9') return numberStart(runStart(last, isNumberByte));
    if (isLetter(c)) return runStart(last, isLetter);
    return last;
  }

  // The start of the token the lexer gave up on at `stop`.
  size_t brokenNumber(size_t stop) const { return numberStart(runStart(stop, isNumberByte)); }
  size_t brokenLiteral(size_t stop) const {
    const size_t start = runStart(stop, isLetter);
    const std::string_view read = t_.substr(start, stop - start);
    for (std::string_view literal : {"true", "false", "null"})
      if (!read.empty() && read.size() < literal.size() && literal.substr(0, read.size()) == read)
        return start;
    return stop;
  }
  size_t openingQuote(size_t stop) const {
    for (size_t i = std::min(stop, t_.size()); i-- > 0;)
      if (t_[i] == '"' && !escaped(i)) return i;
    return 0;
  }

  // The first byte of the character or escape of the string opened at `quote` that holds `stop`.
  size_t sequenceStart(size_t quote, size_t stop) const {
    size_t i = quote + 1;
    while (i < stop) {
      const unsigned char c = static_cast<unsigned char>(t_[i]);
      const size_t length = c == '\\'  ? (i + 1 < t_.size() && t_[i + 1] == 'u' ? 6 : 2)
                            : c < 0x80 ? 1
                            : c < 0xE0 ? 2
                            : c < 0xF0 ? 3
                                       : 4;
      if (i + length > stop) break;
      i += length;
    }
    return i;
  }

  // The "\\u" escape whose digits hold `stop`, and whether it follows a high surrogate.
  size_t escapeBefore(size_t stop) const { return stop >= 2 ? t_.rfind("\\u", stop - 2) : 0; }
  bool followsHighSurrogate(size_t escape) const {
    if (escape < 6 || t_[escape - 6] != '\\' || escaped(escape - 6) || t_[escape - 5] != 'u')
      return false;
    const char d = t_[escape - 4], n = t_[escape - 3];
    return (d == 'd' || d == 'D') && std::string_view("89abAB").find(n) != std::string_view::npos;
  }
  // The first byte at or after `i` that is not a blank.
  size_t skipBlanks(size_t i) const {
    while (i < t_.size() && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '\n' || t_[i] == '\r')) ++i;
    return i;
  }
  // Whether the four characters before `stop` and the one at it are "\\u" and hex digits.
  bool lowSurrogateEndsAt(size_t stop) const {
    return stop >= 5 && t_[stop - 5] == '\\' && t_[stop - 4] == 'u' && isHexDigit(t_[stop]);
  }

 private:
  template <class Pred>
  size_t runStart(size_t i, Pred in) const {
    i = std::min(i, t_.size());
    while (i > 0 && in(t_[i - 1])) --i;
    return i;
  }
  // A number begins with its sign or first digit (an "e" before it ends a literal).
  size_t numberStart(size_t i) const {
    while (i < t_.size() && t_[i] != '-' && !(t_[i] >= '0' && t_[i] <= '9')) ++i;
    return i;
  }
  bool escaped(size_t i) const {
    size_t backslashes = 0;
    while (i > backslashes && t_[i - backslashes - 1] == '\\') ++backslashes;
    return backslashes % 2 == 1;
  }

  std::string_view t_;
};

// The faults inside a string, by the wording of the library's lexer.
const char* stringFault(const std::string& detail) {
  static const std::pair<const char*, const char*> kFaults[] = {
      {"invalid string: ill-formed UTF-8", "UTF-8 inválido"},
      {"invalid string: control character", "caractere de controle em texto"},
      {"invalid string: surrogate", "par substituto inválido"},
      {"invalid string: '\\u'", "escape \\u inválido"},
      {"invalid string: forbidden character after backslash", "escape inválido"},
      {"invalid string: missing closing quote", "texto sem fim"},
  };
  for (const auto& [english, portuguese] : kFaults)
    if (startsWith(detail, english)) return portuguese;
  return nullptr;
}

// Builds Values from the events of the library's SAX parser. Numbers keep the text they were
// written with; the checks the contract adds to JSON (nesting depth, repeated names) stop the
// parser at once.
class Builder {
 public:
  Builder(std::string_view text, const char* const& cursor, std::string& error)
      : text_(text), at_(text), cursor_(cursor), error_(error) {}

  std::optional<Value> take() { return std::move(root_); }

  // Records the first fault with the byte offset at which it stands.
  bool fail(const std::string& what, size_t offset) {
    if (error_.empty())
      error_ = "JSON inválido: " + what + " (posição " + std::to_string(offset) + ")";
    return false;
  }

  bool null() { return scalar(Value::null(), read()); }
  bool boolean(bool b) { return scalar(Value::boolean(b), read()); }
  bool number_integer(std::int64_t n) { return number(std::to_string(n)); }
  bool number_unsigned(std::uint64_t n) { return number(std::to_string(n)); }
  bool number_float(long double, const std::string& text) { return number(text); }
  bool string(std::string& s) { return scalar(Value::string(std::move(s)), read()); }
  bool binary(Reader::binary_t&) { return fail("valor inesperado", read()); }

  bool start_object(std::size_t) { return open(Value::object(), true); }
  bool start_array(std::size_t) { return open(Value::array(), false); }
  bool end_object() {
    objects_.pop_back();
    return close();
  }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (objects_.back().seen(*stack_.back(), name)) {
      // A repeated name is reported once its value is read, so that a fault inside the value
      // (a deeper repeated name among them) is reported first, where it stands.
      repeated_ = std::move(name);
      repeatedLevel_ = stack_.size();
    } else {
      key_ = std::move(name);
    }
    lastEnd_ = read();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The byte the lexer stopped on (the last of a token it had read whole), or the text's end.
    const size_t stop = std::min(position > 0 ? position - 1 : 0, text_.size());
    const std::string what = e.what();
    const size_t during = what.find("while parsing ");
    const size_t dash = what.find(" - ", during);
    const std::string context = during == std::string::npos || dash == std::string::npos
                                    ? std::string()
                                    : what.substr(during + 14, dash - during - 14);
    const std::string detail = dash == std::string::npos ? std::string() : what.substr(dash + 3);
    const char* inString = stringFault(detail);
    const size_t start = inString                                ? at_.openingQuote(stop)
                         : startsWith(detail, "invalid number")  ? at_.brokenNumber(stop)
                         : startsWith(detail, "invalid literal") ? at_.brokenLiteral(stop)
                                                                 : at_.tokenEndingAt(stop);
    // After a value or a name the fault stands where the next token begins.
    const size_t next = at_.skipBlanks(lastEnd_);
    if (complete_) return fail("conteúdo após o fim do valor JSON", next);
    if (e.id == 406) return fail("número fora do limite", at_.tokenEndingAt(stop));
    if (context == "object separator") return fail("esperava ':'", next);
    if (context == "array") return fail("esperava ',' ou ']'", next);
    if (context == "object") return fail("esperava ',' ou '}'", next);
    if (stack_.size() > kMaxDepth) return fail("aninhamento profundo demais", start);
    if (inString) return stringFailure(inString, detail, stop);
    if (context == "object key") return fail("esperava o nome de um campo", start);
    if (startsWith(detail, "unexpected end of input"))  // the end, or a NUL byte
      return fail(stop < text_.size() ? "valor inesperado" : "fim inesperado", stop);
    if (startsWith(detail, "invalid number")) return fail("número inválido", stop);
    return fail("valor inesperado", start);
  }

 private:
  // The names of an object's members so far: looked up among the members while they are few,
  // in a hash set once they are many (looking through the members made an object of n members
  // cost n², minutes for a line of a few megabytes).
  class Names {
   public:
    bool seen(const Value& object, const std::string& name) {
      if (!many_) {
        const auto& members = object.members();
        if (members.size() < kFew) {
          for (const auto& member : members)
            if (member.first == name) return true;
          return false;
        }
        many_ = std::make_unique<std::unordered_set<std::string>>();
        for (const auto& member : members) many_->insert(member.first);
      }
      return !many_->insert(name).second;
    }

   private:
    static constexpr size_t kFew = 32;
    std::unique_ptr<std::unordered_set<std::string>> many_;
  };

  size_t read() const { return static_cast<size_t>(cursor_ - text_.data()); }

  bool stringFailure(const char* fault, const std::string& detail, size_t stop) {
    const size_t end = text_.size();
    if (startsWith(detail, "invalid string: ill-formed"))
      return fail(fault, at_.sequenceStart(at_.openingQuote(stop), stop));
    if (startsWith(detail, "invalid string: forbidden"))
      return stop == end ? fail("texto sem fim", end) : fail(fault, stop + 1);
    if (startsWith(detail, "invalid string: '\\u'")) {
      const size_t escape = at_.escapeBefore(stop);
      // Four digits short of the end: the fault stands right after the "\\u".
      return fail(at_.followsHighSurrogate(escape) ? "par substituto inválido" : fault,
                  escape + 6 > end ? escape + 2 : stop + 1);
    }
    if (startsWith(detail, "invalid string: surrogate U+DC00"))  // a low one alone
      return fail(fault, stop + 1);
    if (startsWith(detail, "invalid string: surrogate")) {  // a high one without its low one
      if (at_.lowSurrogateEndsAt(stop)) return fail(fault, stop + 1);
      return fail(fault, stop > 0 && text_[stop - 1] == '\\' ? stop - 1 : stop);
    }
    return fail(fault, stop);
  }

  bool number(std::string text) {
    // The lexer has read one byte past the number, unless the number ends the text.
    size_t end = read();
    const size_t start = end - std::min(end, text.size());
    if (end < text_.size() || text_.substr(start) != text ||
        (start > 0 && text_[start - 1] >= '0' && text_[start - 1] <= '9'))
      --end;
    if (text == "0" && end >= 2 && text_[end - 2] == '-') text = "-0";
    return scalar(Value::number(std::move(text)), end);
  }

  // A value other than an object or array, whose text ends before `end`.
  bool scalar(Value&& v, size_t end) {
    if (stack_.size() > kMaxDepth)
      return fail("aninhamento profundo demais", at_.tokenEndingAt(end - 1));
    place(std::move(v));
    return memberRead(end);
  }

  bool open(Value&& v, bool isObject) {
    if (stack_.size() > kMaxDepth) return fail("aninhamento profundo demais", read() - 1);
    stack_.push_back(&place(std::move(v)));
    if (isObject) objects_.emplace_back();
    return true;
  }

  bool close() {
    stack_.pop_back();
    return memberRead(read());
  }

  // Puts a value where the parser stands: the root, the next item of an array, or the member
  // named by the last key.
  Value& place(Value&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return *root_;
    }
    Value& parent = *stack_.back();
    if (parent.type() == Value::Type::Array) return parent.push(std::move(v));
    return parent.set(key_, std::move(v));
  }

  // A value has been read whole, ending before `end`.
  bool memberRead(size_t end) {
    lastEnd_ = end;
    if (repeated_ && stack_.size() == repeatedLevel_)
      return fail("campo repetido '" + *repeated_ + "'", end);
    if (stack_.empty()) complete_ = true;
    return true;
  }

  std::string_view text_;
  Locator at_;
  const char* const& cursor_;
  std::string& error_;
  std::optional<Value> root_;
  std::vector<Value*> stack_;
  std::vector<Names> objects_;
  std::string key_;
  std::optional<std::string> repeated_;
  size_t repeatedLevel_ = 0;
  size_t lastEnd_ = 0;  // where the last value or name read ends
  bool complete_ = false;
};

// Writes the strings of a response through the library's serializer (escapes, and U+FFFD for
// bytes that are not UTF-8, so that the line stays JSON whatever a host's query returns);
// the layout of objects and arrays and the number texts are copied as they are.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void value(const Value& v) {
    switch (v.type()) {
      case Value::Type::Null:
        out_ += "null";
        break;
      case Value::Type::Bool:
        out_ += v.asBool() ? "true" : "false";
        break;
      case Value::Type::Number:
        out_ += v.text();
        break;
      case Value::Type::String:
        string(v.text());
        break;
      case Value::Type::Array: {
        out_ += '[';
        for (const auto& item : v.items()) {
          if (&item != &v.items().front()) out_ += ',';
          value(item);
        }
        out_ += ']';
        break;
      }
      case Value::Type::Object: {
        out_ += '{';
        for (const auto& [k, item] : v.members()) {
          if (&k != &v.members().front().first) out_ += ',';
          string(k);
          out_ += ':';
          value(item);
        }
        out_ += '}';
        break;
      }
    }
  }

 private:
  // A string of printable ASCII without quotes or backslashes is its own JSON text; any other
  // goes through the serializer.
  void string(const std::string& s) {
    static const auto kPlain = [] {
      std::array<bool, 256> plain{};
      for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '"' && b != '\\';
      return plain;
    }();
    if (std::all_of(s.begin(), s.end(),
                    [](char c) { return kPlain[static_cast<unsigned char>(c)]; })) {
      out_ += '"';
      out_ += s;
      out_ += '"';
      return;
    }
    const size_t from = out_.size();
    out_ += Escaper::of(s);
    if (s.find('\b') != std::string::npos || s.find('\f') != std::string::npos) longEscapes(from);
  }

  // The contract writes a backspace and a form feed as \u0008 and \u000c, as it always has.
  void longEscapes(size_t from) {
    std::string written;
    for (size_t i = from; i < out_.size(); ++i) {
      if (out_[i] != '\\' || i + 1 == out_.size()) {
        written += out_[i];
        continue;
      }
      const char e = out_[++i];
      written += e == 'b' ? "\\u0008" : e == 'f' ? "\\u000c" : std::string{'\\', e};
    }
    out_.replace(from, std::string::npos, written);
  }

  // The library's serializer, one per thread, kept from one response to the next.
  struct Escaper {
    std::string written;
    nlohmann::json text = std::string();
    nlohmann::detail::serializer<nlohmann::json> serializer{
        nlohmann::detail::output_adapter<char>(written), ' ',
        nlohmann::json::error_handler_t::replace};

    // `s` as a JSON string.
    static const std::string& of(const std::string& s) {
      thread_local Escaper e;
      e.written.clear();
      e.text.get_ref<std::string&>() = s;
      e.serializer.dump(e.text, false, false, 0);
      return e.written;
    }
  };

  std::string& out_;
};

}  // namespace

std::optional<Value> parse(std::string_view text, std::string& error) {
  error.clear();
  const char* cursor = text.data();
  Builder builder(text, cursor, error);
  // The library skips a byte-order mark; a request never begins with one.
  if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF) {
    builder.fail("valor inesperado", 0);
    return std::nullopt;
  }
  const char* end = text.data() + text.size();
  if (!Reader::sax_parse(TrackedIterator(&cursor), TrackedIterator(&end), &builder))
    return std::nullopt;
  // A NUL byte ends the library's input, and one inside a string is refused: a text read whole
  // that holds one has it after the value.
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    builder.fail("conteúdo após o fim do valor JSON",
                 static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
    return std::nullopt;
  }
  return builder.take();
}

std::string dump(const Value& v) {
  std::string out;
  Writer(out).value(v);
  return out;
}

std::optional<std::string> plainDecimal(const std::string& t) {
  const size_t e = t.find_first_of("eE");
  if (e == std::string::npos) return t;
  std::string mantissa = t.substr(0, e);
  const std::string expText = t.substr(e + 1);
  if (expText.size() > 4) return std::nullopt;
  const int exp = std::stoi(expText);
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  const size_t dot = mantissa.find('.');
  std::string digits = mantissa;
  int pointPos = static_cast<int>(mantissa.size());
  if (dot != std::string::npos) {
    digits.erase(dot, 1);
    pointPos = static_cast<int>(dot);
  }
  pointPos += exp;
  if (pointPos > 40 || pointPos < -40) return std::nullopt;
  if (pointPos <= 0) {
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
