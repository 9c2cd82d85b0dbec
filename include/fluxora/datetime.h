// Date-and-time values on the day scale whose zero is 30 December 1899, midnight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fluxora {

struct CivilDate {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// Held as whole seconds from the scale's zero, so dates compare and convert exactly.
// The calendar range is that of the platform's dates: years 100 to 9999.
class DateTime {
 public:
  constexpr DateTime() = default;  // the zero date: no date
  static constexpr int kMinYear = 100;
  static constexpr int kMaxYear = 9999;

  // A civil date and time; nullopt when it names no real moment or lies outside the range.
  static std::optional<DateTime> fromCivil(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0);
  static DateTime fromSeconds(int64_t secondsFromZero) { return DateTime(secondsFromZero); }
  // The workstation's current local date and time, to the second.
  static DateTime now();

  // Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "dd/mm/aaaa" (also "dd/mm/aa", one-digit day
  // or month) with an optional time; blanks around are ignored. nullopt for anything else.
  static std::optional<DateTime> parse(std::string_view text);
  // Only the ISO forms ("YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS"): the storage forms.
  static std::optional<DateTime> parseIso(std::string_view text);

  constexpr int64_t seconds() const { return seconds_; }
  // Whole days from the zero date (time of day dropped).
  int64_t dayNumber() const;
  constexpr bool isZero() const { return seconds_ == 0; }
  CivilDate civil() const;
  DateTime dateOnly() const;  // midnight of the same day
  bool hasTime() const;       // a time of day other than midnight

  std::string isoDate() const;      // "YYYY-MM-DD"
  std::string isoDateTime() const;  // "YYYY-MM-DD HH:MM:SS"
  std::string yyyymmdd() const;     // "YYYYMMDD", the date part of an ordering key
  // The Brazilian short form: "dd/mm/aaaa", followed by " HH:MM:SS" when the time of day is not
  // midnight; a value whose date part is the zero date renders as the time alone.
  std::string shortBr() const;
  // ISO date when there is no time of day, ISO date-time otherwise.
  std::string toString() const { return hasTime() ? isoDateTime() : isoDate(); }

  friend constexpr bool operator==(DateTime a, DateTime b) { return a.seconds_ == b.seconds_; }
  friend constexpr bool operator!=(DateTime a, DateTime b) { return a.seconds_ != b.seconds_; }
  friend constexpr bool operator<(DateTime a, DateTime b) { return a.seconds_ < b.seconds_; }

 private:
  constexpr explicit DateTime(int64_t s) : seconds_(s) {}
  int64_t seconds_ = 0;
};

}  // namespace fluxora
