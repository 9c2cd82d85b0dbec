// Reading dates from text (DateTime::parse and Variant::toDate): whatever reads as a date is a
// real day of the calendar's range, writes back in every form and reads back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fluxora/datetime.h"
#include "fluxora/variant.h"
#include "fuzz_check.h"

using namespace fluxora;

using fluxora::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<DateTime> d = DateTime::parse(text);
  check(Variant(text).toDate() == d);
  if (const std::optional<DateTime> iso = DateTime::parseIso(text)) check(d == iso);
  if (!d) return 0;
  const CivilDate c = d->civil();
  check(c.year >= DateTime::kMinYear && c.year <= DateTime::kMaxYear);
  check(c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31);
  check(c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60 && c.second >= 0 &&
        c.second < 60);
  check(DateTime::fromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second) == d);
  check(DateTime::parseIso(d->isoDateTime()) == d);
  check(DateTime::parse(d->toString()) == d);
  check(DateTime::parseIso(d->isoDate()) == d->dateOnly());
  check(d->yyyymmdd().size() == 8);
  if (d->dayNumber() != 0) check(DateTime::parse(d->shortBr()) == d);
  return 0;
}
