/*
 * Holds amounts of money as a signed 64-bit count of ten-thousandths, so 10.50 is 105000, and
 * converts them to and from text and whole cents. Arithmetic and conversion from cents raise
 * through raiseOverflow when the result does not fit, while parse answers malformed or oversized
 * text with an empty optional. Converting to cents rounds away the last two decimals.
 */
#include "fluxora/currency.h"

#include <limits>

#include "frame/raise.h"

namespace fluxora {

namespace {
constexpr int64_t kCentsFactor = Currency::kScale / 100;

[[noreturn]] void raiseOverflow() {
  RaiseError(FX_ERRO_LANCAMENTO, msg::kValorForaDoLimite);
}
}  // namespace

int64_t addCents(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) raiseOverflow();
  return r;
}

Currency Currency::fromCents(int64_t cents) {
  int64_t scaled;
  if (__builtin_mul_overflow(cents, kCentsFactor, &scaled)) raiseOverflow();
  return Currency(scaled);
}

// Accepts an optional sign, digits and a dot: "5." and ".5" pass, while a lone sign, blanks or a
// comma are refused. For "-1.5" units is -1 and frac grows from 5 to 5000, giving -10000 - 5000 =
// -15000.
std::optional<Currency> Currency::parse(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t units = 0;  // accumulated as a negative number, so the minimum value fits
  size_t intDigits = 0, fracDigits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++intDigits) {
    if (__builtin_mul_overflow(units, 10, &units) ||
        __builtin_sub_overflow(units, text[i] - '0', &units))
      return std::nullopt;
  }
  int64_t frac = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
      if (fracDigits >= 4) {
        if (text[i] != '0') return std::nullopt;  // more than four decimals would be lost
        continue;
      }
      frac = frac * 10 + (text[i] - '0');
    }
  }
  if (i != text.size() || intDigits + fracDigits == 0) return std::nullopt;
  for (size_t k = std::min<size_t>(fracDigits, 4); k < 4; ++k) frac *= 10;
  int64_t scaled;
  if (__builtin_mul_overflow(units, kScale, &scaled) ||
      __builtin_sub_overflow(scaled, frac, &scaled))
    return std::nullopt;
  if (!negative) {
    // The minimum has no positive counterpart, so only a text with a minus sign can yield it.
    if (scaled == std::numeric_limits<int64_t>::min()) return std::nullopt;
    scaled = -scaled;
  }
  return Currency(scaled);
}

int64_t Currency::cents() const {
  // Halves go away from zero: 10.005 -> 10.01, -10.005 -> -10.01.
  const int64_t whole = scaled_ / kCentsFactor;
  const int64_t rest = scaled_ % kCentsFactor;
  // Division truncates toward zero, so rest carries the sign of the amount: 100050 gives whole
  // 1000 and rest 50, hence 1001.
  if (rest >= kCentsFactor / 2) return whole + 1;
  if (rest <= -kCentsFactor / 2) return whole - 1;
  return whole;
}

std::string Currency::toString() const {
  const bool negative = scaled_ < 0;
  // Work with the magnitude as unsigned so the minimum value prints correctly.
  const uint64_t mag = negative ? uint64_t(0) - uint64_t(scaled_) : uint64_t(scaled_);
  std::string out = std::to_string(mag / kScale);
  uint64_t frac = mag % kScale;
  // Adding kScale keeps the leading zeros: 50 becomes 10050, then "0050", and the trimming leaves
  // "005".
  std::string decimals = std::to_string(frac + kScale).substr(1);  // four digits
  while (decimals.size() > 2 && decimals.back() == '0') decimals.pop_back();
  out += "." + decimals;
  return negative ? "-" + out : out;
}

Currency Currency::operator+(Currency o) const {
  int64_t r;
  if (__builtin_add_overflow(scaled_, o.scaled_, &r)) raiseOverflow();
  return Currency(r);
}

Currency Currency::operator-(Currency o) const {
  int64_t r;
  if (__builtin_sub_overflow(scaled_, o.scaled_, &r)) raiseOverflow();
  return Currency(r);
}

Currency Currency::operator-() const {
  if (scaled_ == std::numeric_limits<int64_t>::min()) raiseOverflow();
  return Currency(-scaled_);
}

}  // namespace fluxora
