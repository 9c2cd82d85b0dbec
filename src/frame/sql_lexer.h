// A lexer of SQL text, for what the engine layer must know of a statement without a parser:
// where its literals, quoted names and comments are (so that "?" placeholders can be numbered
// outside them), whether a host's text holds a second statement, which names it calls, and the
// names the columns of its select list are written with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fluxora::engine::sql {

struct Token {
  enum class Kind {
    Word,          // a keyword or unquoted name; `name` is its lower case
    QuotedName,    // "name" (`name` without the quotes); U&"..." keeps its escapes
    Text,          // a string literal of any form: '...', E'...', U&'...', $tag$...$tag$
    Number,        // 12, 1.5, 1e3
    Placeholder,   // ?
    Parameter,     // $1
    Symbol,        // an operator or punctuation character run: ( ) , . :: = <> ...
    Semicolon,     // ;
    Unterminated,  // a literal, quoted name or comment that runs to the end of the text
  };
  Kind kind;
  size_t begin, end;            // the token's bytes in the text
  std::string name;             // Word, QuotedName
  bool unicodeEscapes = false;  // U&"..." or U&'...'
};

// The tokens of `text`; blanks and comments (-- and nested /* */) are left out.
std::vector<Token> tokenize(std::string_view text);

// `text` with each "?" placeholder numbered $1, $2, ... in order of appearance; the count of
// placeholders is stored in `count`.
std::string numberPlaceholders(std::string_view text, size_t& count);

// True when anything but blanks and comments follows the first statement's terminating ";".
bool holdsSecondStatement(const std::vector<Token>& tokens);

// One column of a select list as written: `*` (or `t.*`), a plain column name (possibly
// qualified; `text` is its last part as written), or an expression (`text` is its source text).
// An alias, when there is one, gives `text` and sets `aliased`.
struct SelectItem {
  enum class Kind { Star, Name, Expression };
  Kind kind;
  std::string text;
  bool aliased = false;
};

// The select list of the statement's first top-level SELECT (after any WITH); empty when there
// is none.
std::vector<SelectItem> selectList(std::string_view text, const std::vector<Token>& tokens);

}  // namespace fluxora::engine::sql
