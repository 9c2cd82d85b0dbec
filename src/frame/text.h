// Text helpers: the platform's trimming, character counts and upper case for UTF-8 text.
#pragma once

#include <string>
#include <string_view>

#include "fluxora/currency.h"

namespace fluxora::text {

// Removes blanks (spaces) from both ends, as the platform's Trim does.
std::string trim(std::string_view s);
// Number of characters (UTF-8 code points; a stray byte counts as one).
size_t length(std::string_view s);
// Upper case of ASCII and Latin-1 letters (ação -> AÇÃO); other characters are kept.
std::string upper(std::string_view s);
// True when the text is well-formed UTF-8 without NUL characters.
bool isCleanUtf8(std::string_view s);
// The offset of the first byte that keeps the text from being clean UTF-8 (a NUL, or the first
// byte of an ill-formed sequence), or npos when it is clean.
size_t firstUncleanByte(std::string_view s);
// Case-insensitive equality and prefix test with the database's rule (ASCII letters folded).
bool equalsNoCase(std::string_view a, std::string_view b);
// Appends the UTF-8 form of the code point `cp`.
void appendUtf8(std::string& out, uint32_t cp);
// The text with its ASCII letters in lower case, as the database folds it for comparing.
std::string lowerAscii(std::string_view s);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
// The text as a search compares it: ASCII and Latin-1 letters in lower case without their
// accents ("Aplicação" and "APLICACAO" are both "aplicacao"); other characters are kept.
std::string foldForSearch(std::string_view s);

// The text with the accented Latin letters of Portuguese in their plain form, case kept
// ("Histórico" gives "Historico", "AÇÃO" gives "ACAO").
std::string withoutAccents(std::string_view s);

// An amount for people, the Brazilian way: "-1.234,56" (rounded to hundredths, halves away from
// zero).
std::string amountBr(Currency c);

}  // namespace fluxora::text
