/*
 * Keeps a moment as seconds counted from midnight of 1899-12-30, without a time zone, and converts
 * it to and from calendar fields and text. The text readers advance a Reader, then hand the fields
 * to fromCivil, which checks their ranges and yields nothing for an impossible date. Going back,
 * civil() splits the count into day and time, and the formatters print those fields. Days before
 * the zero date are negative, so the split rounds down.
 */
#include "fluxora/datetime.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace fluxora {

namespace {
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so January and February count to the year before and a leap day
  // falls last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months from March follow a pattern of 153 days per five months: January has index 10, and (153
  // * 10 + 2) / 5 puts its first day at 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates toward zero, so a negative day count is shifted first to round the 400-year
  // era down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Works out to -25569, the distance from 1970-01-01 back to day zero.
constexpr int64_t kZeroEpochDays = daysFromCivil(1899, 12, 30);

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Rounds down where plain division truncates: -1 second over 86400 gives day -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A small cursor over the text being read.
struct Reader {
  std::string_view s;
  size_t i = 0;
  bool atEnd() const { return i >= s.size(); }
  bool take(char c) {
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  }
  // Reads 1..maxDigits digits; returns the count read (0 when none).
  int number(int maxDigits, int& out) {
    // Digits past maxDigits stay unread for the caller's next check, which is how a five-digit
    // year gets refused.
    int n = 0;
    out = 0;
    while (n < maxDigits && i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      out = out * 10 + (s[i++] - '0');
      ++n;
    }
    return n;
  }
};

std::string_view trimBlanks(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Optional " HH:MM[:SS]" after a date.
bool readTime(Reader& r, int& hh, int& mi, int& ss) {
  hh = mi = ss = 0;
  if (r.atEnd()) return true;
  if (!r.take(' ') && !r.take('T')) return false;
  while (r.take(' ')) {
  }
  // The hour may have one digit but the minutes need two, so "8:05" passes and "8:5" does not.
  if (r.number(2, hh) == 0 || !r.take(':') || r.number(2, mi) != 2) return false;
  if (r.take(':') && r.number(2, ss) != 2) return false;
  return r.atEnd();
}

std::optional<DateTime> readIso(Reader& r) {
  int y, m, d, hh, mi, ss;
  if (r.number(4, y) != 4 || !r.take('-') || r.number(2, m) != 2 || !r.take('-') ||
      r.number(2, d) != 2 || !readTime(r, hh, mi, ss))
    return std::nullopt;
  return DateTime::fromCivil(y, m, d, hh, mi, ss);
}

std::optional<DateTime> readBrazilian(Reader& r) {
  int d, m, y, hh, mi, ss;
  if (r.number(2, d) == 0 || !r.take('/') || r.number(2, m) == 0 || !r.take('/'))
    return std::nullopt;
  const int yearDigits = r.number(4, y);
  if (yearDigits == 2) {
    // 29 becomes 2029 and 30 becomes 1930.
    y += y < 30 ? 2000 : 1900;  // the platform's two-digit year window
  } else if (yearDigits != 4) {
    return std::nullopt;
  }
  if (!readTime(r, hh, mi, ss)) return std::nullopt;
  return DateTime::fromCivil(y, m, d, hh, mi, ss);
}
}  // namespace

std::optional<DateTime> DateTime::fromCivil(int year, int month, int day, int hour, int minute,
                                            int second) {
  // The month test must come before daysInMonth, which indexes its table with month - 1.
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  const int64_t days =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kZeroEpochDays;
  return DateTime(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

DateTime DateTime::now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // A leap second can be reported as 60, which fromCivil refuses, and the optional is dereferenced
  // at once, so the second is capped at 59.
  return *fromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
  text = trimBlanks(text);
  Reader iso{text};
  if (auto d = readIso(iso)) return d;
  // The failed ISO attempt may have moved its cursor, so the second layout starts with a fresh
  // Reader.
  Reader br{text};
  return readBrazilian(br);
}

// Unlike parse, this takes no surrounding blanks and only the year-first layout.
std::optional<DateTime> DateTime::parseIso(std::string_view text) {
  Reader r{text};
  return readIso(r);
}

int64_t DateTime::dayNumber() const {
  return floorDiv(seconds_, kSecondsPerDay);
}

CivilDate DateTime::civil() const {
  CivilDate c;
  const int64_t days = dayNumber();
  civilFromDays(days + kZeroEpochDays, c.year, c.month, c.day);
  // Stays within 0..86399 even before day zero: -1 second is day -1 with rest 86399, thus
  // 23:59:59.
  const int64_t rest = seconds_ - days * kSecondsPerDay;
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

DateTime DateTime::dateOnly() const {
  return DateTime(dayNumber() * kSecondsPerDay);
}

bool DateTime::hasTime() const {
  return seconds_ != dayNumber() * kSecondsPerDay;
}

std::string DateTime::isoDate() const {
  const CivilDate c = civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buf;
}

std::string DateTime::isoDateTime() const {
  const CivilDate c = civil();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return buf;
}

std::string DateTime::yyyymmdd() const {
  const CivilDate c = civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.year, c.month, c.day);
  return buf;
}

std::string DateTime::shortBr() const {
  const CivilDate c = civil();
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", c.day, c.month, c.year);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  // A value on day zero is shown as a bare time, so midnight of that day prints as 00:00:00.
  if (dayNumber() == 0) return time;
  return hasTime() ? std::string(date) + " " + time : std::string(date);
}

}  // namespace fluxora
