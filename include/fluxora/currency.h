// Exact money: signed 64-bit fixed point with four decimal places.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fluxora {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;  // units per currency unit

  constexpr Currency() = default;
  static constexpr Currency fromScaled(int64_t scaled) { return Currency(scaled); }
  // Hundredths of the currency unit (the storage form of amounts and balances).
  // Raises FX_ERRO_LANCAMENTO when the value does not fit the four-decimal range.
  static Currency fromCents(int64_t cents);
  // Plain decimal text: optional sign, digits, optional "." and at most four decimals
  // ("-1234.5", "10.005"). Returns nullopt for anything else, or a value out of range.
  static std::optional<Currency> parse(std::string_view text);

  constexpr int64_t scaled() const { return scaled_; }
  // The amount rounded to two decimals, halves away from zero, in hundredths (10.005 -> 1001).
  int64_t cents() const;
  // The amount rounded to two decimals, as the library writes every amount and balance.
  Currency roundedToCents() const { return fromCents(cents()); }
  // Decimal text with at least two decimals and no thousands separator ("-100.50", "10.005").
  std::string toString() const;

  constexpr bool isZero() const { return scaled_ == 0; }
  constexpr int sign() const { return scaled_ > 0 ? 1 : (scaled_ < 0 ? -1 : 0); }
  // Checked arithmetic: raises FX_ERRO_LANCAMENTO instead of wrapping.
  Currency operator+(Currency o) const;
  Currency operator-(Currency o) const;
  Currency operator-() const;
  Currency abs() const { return scaled_ < 0 ? -*this : *this; }

  friend constexpr bool operator==(Currency a, Currency b) { return a.scaled_ == b.scaled_; }
  friend constexpr bool operator!=(Currency a, Currency b) { return a.scaled_ != b.scaled_; }
  friend constexpr bool operator<(Currency a, Currency b) { return a.scaled_ < b.scaled_; }
  friend constexpr bool operator>(Currency a, Currency b) { return a.scaled_ > b.scaled_; }
  friend constexpr bool operator<=(Currency a, Currency b) { return a.scaled_ <= b.scaled_; }
  friend constexpr bool operator>=(Currency a, Currency b) { return a.scaled_ >= b.scaled_; }

 private:
  constexpr explicit Currency(int64_t scaled) : scaled_(scaled) {}
  int64_t scaled_ = 0;
};

// Adds hundredths with overflow checking; raises FX_ERRO_LANCAMENTO on overflow.
int64_t addCents(int64_t a, int64_t b);

}  // namespace fluxora
