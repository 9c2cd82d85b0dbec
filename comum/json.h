// A small JSON reader and writer for the automation interface. Numbers keep their text, so an
// amount is read exactly, never through a binary float.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fluxora::json {

class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Value() = default;
  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value number(std::string text);  // a JSON number's text
  static Value number(int64_t n) { return number(std::to_string(n)); }
  static Value string(std::string s);
  static Value array();
  static Value object();

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool asBool() const { return bool_; }
  const std::string& text() const { return text_; }  // number text or string contents
  const std::vector<Value>& items() const { return items_; }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

  Value& push(Value v);
  Value& set(const std::string& key, Value v);  // appends (keys keep their order)
  // The member named `key`, or nullptr.
  const Value* find(const std::string& key) const;

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

// Parses one JSON text; on failure returns nullopt and a Portuguese description in `error`.
// Strings must be valid UTF-8; nesting is limited so hostile input cannot exhaust the stack.
std::optional<Value> parse(std::string_view text, std::string& error);
// Compact JSON with non-ASCII characters written as they are (UTF-8).
std::string dump(const Value& v);

// A JSON number's text in plain decimal notation ("1.5e2" -> "150", "-2E-3" -> "-0.002");
// nullopt when the exponent is absurdly large.
std::optional<std::string> plainDecimal(const std::string& numberText);

}  // namespace fluxora::json
