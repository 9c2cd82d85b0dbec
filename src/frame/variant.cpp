/*
 * Converts a variant according to its kind, giving no date for kinds other than Date and Text, and
 * empty text for Empty and Null.
 */
#include "fluxora/variant.h"

#include <cstdio>

namespace fluxora {

std::optional<DateTime> Variant::toDate() const {
  if (kind_ == Kind::Date) return asDate();
  if (kind_ == Kind::Text) return DateTime::parse(asText());
  return std::nullopt;
}

std::string Variant::toText() const {
  switch (kind_) {
    case Kind::Empty:
    case Kind::Null:
      return "";
    case Kind::Boolean:
      return asBool() ? "True" : "False";
    case Kind::Integer:
      return std::to_string(asInteger());
    case Kind::Currency:
      return asCurrency().toString();
    case Kind::Double: {
      char buf[32];
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3", not
      // "0.30000000000000004".
      std::snprintf(buf, sizeof buf, "%.15g", asDouble());
      return buf;
    }
    case Kind::Date:
      return asDate().toString();
    case Kind::Text:
      return asText();
  }
  return "";
}

}  // namespace fluxora
