// Text helpers: the platform's trimming, character counts and upper case for UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace fluxora::text {

// Removes blanks (spaces) from both ends, as the platform's Trim does.
std::string trim(std::string_view s);
// Number of characters (UTF-8 code points; a stray byte counts as one).
size_t length(std::string_view s);
// Upper case of ASCII and Latin-1 letters (ação -> AÇÃO); other characters are kept.
std::string upper(std::string_view s);
// True when the text is well-formed UTF-8 without NUL characters.
bool isCleanUtf8(std::string_view s);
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

}  // namespace fluxora::text
