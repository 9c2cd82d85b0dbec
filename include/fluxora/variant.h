// The optional values of the interface: empty (never assigned), null, a number, a date, a text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora {

class Variant {
 public:
  enum class Kind { Empty, Null, Boolean, Integer, Currency, Double, Date, Text };

  Variant() = default;  // empty
  static Variant null() { return Variant(Kind::Null); }
  Variant(bool b) : kind_(Kind::Boolean), value_(b) {}
  Variant(int v) : kind_(Kind::Integer), value_(int64_t{v}) {}
  Variant(int64_t v) : kind_(Kind::Integer), value_(v) {}
  Variant(fluxora::Currency c) : kind_(Kind::Currency), value_(c) {}
  Variant(double d) : kind_(Kind::Double), value_(d) {}
  Variant(DateTime d) : kind_(Kind::Date), value_(d) {}
  Variant(std::string s) : kind_(Kind::Text), value_(std::move(s)) {}
  Variant(const char* s) : Variant(std::string(s)) {}

  Kind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == Kind::Empty; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isNumber() const {
    return kind_ == Kind::Integer || kind_ == Kind::Currency || kind_ == Kind::Double ||
           kind_ == Kind::Boolean;
  }
  bool isDate() const { return kind_ == Kind::Date; }
  bool isText() const { return kind_ == Kind::Text; }

  // Accessors of the held value; each requires the matching kind.
  bool asBool() const { return std::get<bool>(value_); }
  int64_t asInteger() const { return std::get<int64_t>(value_); }
  fluxora::Currency asCurrency() const { return std::get<fluxora::Currency>(value_); }
  double asDouble() const { return std::get<double>(value_); }
  DateTime asDate() const { return std::get<DateTime>(value_); }
  const std::string& asText() const { return std::get<std::string>(value_); }

  // The value as a date: a date, or a text that reads as one (DateTime::parse); nullopt else.
  std::optional<DateTime> toDate() const;
  // The value's text, as the platform would render it ("" for empty and null).
  std::string toText() const;

  friend bool operator==(const Variant& a, const Variant& b) {
    return a.kind_ == b.kind_ && a.value_ == b.value_;
  }
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

 private:
  explicit Variant(Kind k) : kind_(k) {}
  Kind kind_ = Kind::Empty;
  std::variant<std::monostate, bool, int64_t, fluxora::Currency, double, DateTime, std::string>
      value_;
};

}  // namespace fluxora
