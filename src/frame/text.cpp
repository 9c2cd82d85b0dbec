/*
 * Handles UTF-8 text byte by byte and keeps no state between calls. One ASCII folding rule serves
 * lowerAscii and the two NoCase comparisons, while upper and withoutAccents also handle the
 * two-byte sequences led by 0xC3. The UTF-8 check decodes each sequence and reports where the
 * first bad one starts. amountBr is separate: it formats integer cents.
 */
#include "frame/text.h"

#include <cstdio>

namespace fluxora::text {

namespace {
char foldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E7 (ç) gives 0xC0 | 3 = 0xC3, then 0x80 | 0x27 = 0xA7.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = foldAscii(c);
  return out;
}

std::string trim(std::string_view s) {
  // The two ends stop where they meet, so text of only spaces gives an empty string. Tabs and line
  // breaks stay.
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

size_t length(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: "ção" has five bytes and counts
  // as 3.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // U+00E0..U+00FE (à..þ, except ÷) map to U+00C0..U+00DE.
      const unsigned char n = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(c);
      // ç (C3 A7) becomes Ç (C3 87). ÿ (C3 BF) stays, since its capital lies outside this block.
      out += static_cast<char>((n >= 0xA0 && n <= 0xBE && n != 0xB7) ? n - 0x20 : n);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool isCleanUtf8(std::string_view s) {
  return firstUncleanByte(s) == std::string_view::npos;
}

size_t firstUncleanByte(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // NUL is valid UTF-8, so it needs its own refusal.
    if (c == 0) return i;
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point for each length, indexed by len. It refuses overlong forms: C0 AF
    // decodes to 0x2F, below 0x80.
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // Folding keeps the byte count, so different sizes settle the answer.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

namespace {

// The base letter of the Latin-1 letter U+00C0 + `n` - 0x80 (the byte after 0xC3 in UTF-8), in its
// case; 0 for the signs × and ÷.
char baseLatina(unsigned char n) {
  // The \0 entries sit at 0x97 and 0xB7, the signs × and ÷.
  static constexpr char kBase[] =
      "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTs"
      "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";
  return n >= 0x80 && n <= 0xBF ? kBase[n - 0x80] : 0;
}

}  // namespace

std::string withoutAccents(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char base = static_cast<unsigned char>(s[i]) == 0xC3 && i + 1 < s.size()
                          ? baseLatina(static_cast<unsigned char>(s[i + 1]))
                          : 0;
    if (base) {
      out += base;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string foldForSearch(std::string_view s) {
  // Accents go first because lowerAscii leaves the bytes of Ç alone: Ç becomes C, then c.
  return lowerAscii(withoutAccents(s));
}

std::string amountBr(Currency c) {
  const int64_t cents = c.cents();
  // Negating as unsigned also holds for the smallest int64_t, whose magnitude does not fit the
  // signed type.
  const uint64_t mag = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string units = std::to_string(mag / 100);
  // Working from the right keeps the earlier positions valid: 1234567 becomes 1234.567, then
  // 1.234.567. Stopping at 0 avoids a leading point.
  for (int i = static_cast<int>(units.size()) - 3; i > 0; i -= 3)
    units.insert(static_cast<size_t>(i), ".");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(mag % 100));
  return (cents < 0 ? "-" : "") + units + "," + frac;
}

}  // namespace fluxora::text
