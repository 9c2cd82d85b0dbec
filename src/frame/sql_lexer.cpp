/*
 * Splits SQL text into tokens in one forward pass and answers a few questions about a statement
 * from them, without building a syntax tree. Tokens hold byte offsets, so selectList must be given
 * the same text its tokens came from. A literal or quoted name becomes a single token and comments
 * vanish, so a "?", ";" or keyword inside one is not mistaken for a real one. What is left
 * unclosed becomes a last Unterminated token, not an error. selectList cuts the column list into
 * token ranges and classify decides how each is named.
 */
#include "frame/sql_lexer.h"

#include <algorithm>
#include <cstring>

namespace fluxora::engine::sql {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The cast matters where char
// is signed and those bytes are negative.
bool startsName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool continuesName(char c) {
  return startsName(c) || isDigit(c) || c == '$';
}
// strchr also finds the null that ends its list, hence the extra test.
bool isOperatorChar(char c) {
  return std::strchr("+-*/<>=~!@#%^&|`", c) != nullptr && c != '\0';
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class Lexer {
 public:
  explicit Lexer(std::string_view t) : t_(t) {}

  // skipBlanksAndComments leaves i_ on a character to read, and the branch taken moves i_ past its
  // token, so the loop ends. The E' and U& prefixes must be tried before words, since those
  // letters also start names.
  std::vector<Token> run() {
    std::vector<Token> out;
    while (skipBlanksAndComments(out)) {
      const size_t b = i_;
      const char c = t_[i_];
      if (c == '\'') {
        quoted(out, b, '\'', false, Token::Kind::Text);
      } else if (c == '"') {
        quoted(out, b, '"', false, Token::Kind::QuotedName);
      } else if ((c == 'E' || c == 'e') && at(1) == '\'') {
        // Steps over the prefix so that quoted finds the quote at i_; b stays on the E, so the
        // token covers it.
        ++i_;
        quoted(out, b, '\'', true, Token::Kind::Text);
      } else if ((c == 'U' || c == 'u') && at(1) == '&' && (at(2) == '\'' || at(2) == '"')) {
        i_ += 2;
        quoted(out, b, t_[i_], false, t_[i_] == '"' ? Token::Kind::QuotedName : Token::Kind::Text);
        // quoted pushes exactly one token on each path, Unterminated included, so back() is the
        // one just read.
        out.back().unicodeEscapes = true;
      } else if (c == '$' && isDigit(at(1))) {
        ++i_;
        while (i_ < t_.size() && isDigit(t_[i_])) ++i_;
        push(out, Token::Kind::Parameter, b);
      } else if (c == '$' && dollarQuote(out, b)) {
      } else if (c == '?') {
        ++i_;
        push(out, Token::Kind::Placeholder, b);
      } else if (c == ';') {
        ++i_;
        push(out, Token::Kind::Semicolon, b);
      } else if (isDigit(c) || (c == '.' && isDigit(at(1)))) {
        number(out, b);
      } else if (startsName(c)) {
        while (i_ < t_.size() && continuesName(t_[i_])) ++i_;
        push(out, Token::Kind::Word, b).name = lower(t_.substr(b, i_ - b));
      } else if (c == ':' && at(1) == ':') {
        i_ += 2;
        push(out, Token::Kind::Symbol, b);
      } else if (isOperatorChar(c)) {
        // An operator runs on, but a comment may begin inside it.
        ++i_;
        while (i_ < t_.size() && isOperatorChar(t_[i_]) && !startsComment(i_)) ++i_;
        push(out, Token::Kind::Symbol, b);
      } else {
        // Brackets, commas and dots become one-character symbols, which selectList and classify
        // compare against; so does a "$" that opens nothing.
        ++i_;
        push(out, Token::Kind::Symbol, b);
      }
    }
    return out;
  }

 private:
  // Gives a null past the end, so look-ahead tests need no bounds check of their own.
  char at(size_t k) const { return i_ + k < t_.size() ? t_[i_ + k] : '\0'; }
  bool startsComment(size_t k) const {
    return k + 1 < t_.size() &&
           ((t_[k] == '-' && t_[k + 1] == '-') || (t_[k] == '/' && t_[k + 1] == '*'));
  }

  // The token ends at i_, so callers advance i_ first. The returned reference holds only until the
  // next push.
  Token& push(std::vector<Token>& out, Token::Kind kind, size_t b) {
    out.push_back(Token{kind, b, i_, {}, false});
    return out.back();
  }

  // False at the end of the text.
  bool skipBlanksAndComments(std::vector<Token>& out) {
    while (i_ < t_.size()) {
      if (isBlank(t_[i_])) {
        ++i_;
      } else if (t_[i_] == '-' && at(1) == '-') {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
      } else if (t_[i_] == '/' && at(1) == '*') {
        const size_t b = i_;
        int depth = 0;
        while (i_ < t_.size()) {
          if (t_[i_] == '/' && at(1) == '*') {
            ++depth;
            i_ += 2;
          } else if (t_[i_] == '*' && at(1) == '/') {
            i_ += 2;
            if (--depth == 0) break;
          } else {
            ++i_;
          }
        }
        if (depth > 0) {
          push(out, Token::Kind::Unterminated, b);
          return false;
        }
      } else {
        return true;
      }
    }
    return false;
  }

  // A literal or quoted name opened by `q` at i_; a doubled `q` stands for itself, and with
  // `backslash` a backslash escapes the next character.
  void quoted(std::vector<Token>& out, size_t b, char q, bool backslash, Token::Kind kind) {
    std::string content;
    ++i_;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      // The backslash takes the next character with it, so \' does not close the literal. A
      // backslash that ends the text is ordinary content.
      if (backslash && c == '\\' && i_ + 1 < t_.size()) {
        content += t_[i_ + 1];
        i_ += 2;
      } else if (c == q && at(1) == q) {
        content += q;
        i_ += 2;
      } else if (c == q) {
        ++i_;
        push(out, kind, b).name = kind == Token::Kind::QuotedName ? content : std::string();
        return;
      } else {
        content += c;
        ++i_;
      }
    }
    push(out, Token::Kind::Unterminated, b);
  }

  // $tag$ ... $tag$ (the tag may be empty); false when the "$" opens none.
  bool dollarQuote(std::vector<Token>& out, size_t b) {
    size_t k = i_ + 1;
    if (k < t_.size() && startsName(t_[k])) {
      while (k < t_.size() && continuesName(t_[k]) && t_[k] != '$') ++k;
    }
    // i_ is still unmoved here, so run can try its later branches on the same "$".
    if (k >= t_.size() || t_[k] != '$') return false;
    // The tag includes both dollar signs. In $a$x$a$ it is $a$, the search starts at 3, finds 4
    // and leaves i_ at 7. Quotes and comment marks in between are plain content.
    const std::string_view tag = t_.substr(i_, k - i_ + 1);
    const size_t close = t_.find(tag, k + 1);
    if (close == std::string_view::npos) {
      i_ = t_.size();
      push(out, Token::Kind::Unterminated, b);
    } else {
      i_ = close + tag.size();
      push(out, Token::Kind::Text, b);
    }
    return true;
  }

  void number(std::vector<Token>& out, size_t b) {
    while (i_ < t_.size() && (isDigit(t_[i_]) || t_[i_] == '.')) ++i_;
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      // The exponent is taken only when a digit follows the e and its optional sign: 1e+3 is one
      // number, but in 1e+ the number is 1 and e becomes a word.
      size_t k = i_ + 1;
      if (k < t_.size() && (t_[k] == '+' || t_[k] == '-')) ++k;
      if (k < t_.size() && isDigit(t_[k])) {
        i_ = k;
        while (i_ < t_.size() && isDigit(t_[i_])) ++i_;
      }
    }
    push(out, Token::Kind::Number, b);
  }

  std::string_view t_;
  size_t i_ = 0;
};

bool isSymbol(const Token& t, std::string_view text, const char* s) {
  return t.kind == Token::Kind::Symbol && text.substr(t.begin, t.end - t.begin) == s;
}
bool isWord(const Token& t, const char* w) {
  return t.kind == Token::Kind::Word && t.name == w;
}
bool isNameToken(const Token& t) {
  return t.kind == Token::Kind::Word || t.kind == Token::Kind::QuotedName;
}

// Words that end an expression or belong to one: never an alias written without AS.
bool isExpressionWord(const std::string& w) {
  static const char* const kWords[] = {"end",
                                       "null",
                                       "true",
                                       "false",
                                       "and",
                                       "or",
                                       "not",
                                       "is",
                                       "isnull",
                                       "notnull",
                                       "in",
                                       "like",
                                       "ilike",
                                       "between",
                                       "else",
                                       "then",
                                       "when",
                                       "case",
                                       "collate",
                                       "escape",
                                       "similar",
                                       "over",
                                       "filter",
                                       "within",
                                       "current_date",
                                       "current_time",
                                       "current_timestamp",
                                       "localtime",
                                       "localtimestamp",
                                       "current_user",
                                       "session_user",
                                       "user",
                                       "glob",
                                       "regexp",
                                       "match",
                                       "distinct",
                                       "all",
                                       "asc",
                                       "desc",
                                       "nulls"};
  return std::find_if(std::begin(kWords), std::end(kWords),
                      [&](const char* k) { return w == k; }) != std::end(kWords);
}

// Knows nothing of nesting, so selectList asks only at depth 0; otherwise the from in extract(year
// from d) would cut the list short. A quoted "from" is not a Word and does not match.
bool endsSelectList(const Token& t) {
  static const char* const kWords[] = {"from",   "where",  "group", "having", "order",
                                       "limit",  "offset", "fetch", "union",  "intersect",
                                       "except", "window", "into",  "for"};
  if (t.kind == Token::Kind::Semicolon) return true;
  if (t.kind != Token::Kind::Word) return false;
  return std::find_if(std::begin(kWords), std::end(kWords),
                      [&](const char* k) { return t.name == k; }) != std::end(kWords);
}

// A Word's name is lowered, so the source bytes are copied to keep the case as typed.
std::string written(std::string_view text, const Token& t) {
  if (t.kind == Token::Kind::QuotedName) return t.name;
  return std::string(text.substr(t.begin, t.end - t.begin));
}

SelectItem classify(std::string_view text, const Token* t, size_t n) {
  // An empty range, as after a trailing comma, still gives an item.
  if (n == 0) return SelectItem{SelectItem::Kind::Expression, "", false};
  if (isSymbol(t[n - 1], text, "*") && (n == 1 || isSymbol(t[n - 2], text, ".")))
    return SelectItem{SelectItem::Kind::Star, "*", false};
  if (n >= 2 && isNameToken(t[n - 1])) {
    const Token& last = t[n - 1];
    const Token& before = t[n - 2];
    const bool explicitAlias = isWord(before, "as");
    // Without AS, a name is an alias only after something that can end an expression: count(*)
    // total gives total, while in a.b the dot rules it out.
    const bool endsExpression = isNameToken(before) || before.kind == Token::Kind::Number ||
                                before.kind == Token::Kind::Text ||
                                before.kind == Token::Kind::Parameter ||
                                before.kind == Token::Kind::Placeholder ||
                                isSymbol(before, text, ")") || isSymbol(before, text, "]");
    // Two words in a row are not enough: in "x is null" the last is a keyword, in "not active" the
    // one before it is. The four words let through can themselves end an expression, as in case
    // ... end total.
    const bool implicitAlias =
        endsExpression && !isWord(before, "as") &&
        (last.kind == Token::Kind::QuotedName || !isExpressionWord(last.name)) &&
        !(before.kind == Token::Kind::Word && isExpressionWord(before.name) &&
          before.name != "end" && before.name != "null" && before.name != "true" &&
          before.name != "false");
    if (explicitAlias || implicitAlias)
      return SelectItem{SelectItem::Kind::Name, written(text, last), true};
  }
  // A plain name: name (. name)*
  bool plain = n % 2 == 1;
  // Even positions must be names and odd ones dots: s.t.col has five tokens and yields col.
  for (size_t k = 0; plain && k < n; ++k)
    plain = k % 2 == 0 ? isNameToken(t[k]) : isSymbol(t[k], text, ".");
  if (plain) return SelectItem{SelectItem::Kind::Name, written(text, t[n - 1]), false};
  return SelectItem{SelectItem::Kind::Expression,
                    std::string(text.substr(t[0].begin, t[n - 1].end - t[0].begin)), false};
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  return Lexer(text).run();
}

std::string numberPlaceholders(std::string_view text, size_t& count) {
  count = 0;
  std::string out;
  out.reserve(text.size() + 16);
  // Marks the end of the source already written out; the stretches between placeholders are copied
  // byte for byte. "a = ? and b = ?" becomes "a = $1 and b = $2", with count 2.
  size_t copied = 0;
  for (const Token& t : tokenize(text)) {
    if (t.kind != Token::Kind::Placeholder) continue;
    out.append(text.substr(copied, t.begin - copied));
    out += '$';
    out += std::to_string(++count);
    copied = t.end;
  }
  out.append(text.substr(copied));
  return out;
}

bool holdsSecondStatement(const std::vector<Token>& tokens) {
  // With no semicolon the range is empty and the answer is false. "select 1;;" is still one
  // statement, "select 1; select 2" is not.
  auto it = std::find_if(tokens.begin(), tokens.end(),
                         [](const Token& t) { return t.kind == Token::Kind::Semicolon; });
  return std::any_of(it, tokens.end(),
                     [](const Token& t) { return t.kind != Token::Kind::Semicolon; });
}

std::vector<SelectItem> selectList(std::string_view text, const std::vector<Token>& tokens) {
  int depth = 0;
  size_t k = 0;
  for (; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    // Depth changes before the select test, so a select inside a WITH query's parentheses sits at
    // depth 1 and is passed over.
    if (isSymbol(t, text, "(") || isSymbol(t, text, "[")) ++depth;
    if (isSymbol(t, text, ")") || isSymbol(t, text, "]")) --depth;
    if (depth == 0 && isWord(t, "select")) break;
    if (t.kind == Token::Kind::Semicolon) return {};
  }
  if (k == tokens.size()) return {};
  ++k;
  if (k < tokens.size() && (isWord(tokens[k], "all") || isWord(tokens[k], "distinct"))) {
    ++k;
    if (k < tokens.size() && isWord(tokens[k], "on") && k + 1 < tokens.size() &&
        isSymbol(tokens[k + 1], text, "(")) {
      int d = 0;
      // The first ++k steps from "on" to its parenthesis; the matching one ends the loop, so the
      // commas in distinct on (a, b) split no columns.
      for (++k; k < tokens.size(); ++k) {
        if (isSymbol(tokens[k], text, "(")) ++d;
        if (isSymbol(tokens[k], text, ")") && --d == 0) break;
      }
      ++k;
    }
  }
  std::vector<SelectItem> items;
  size_t start = k;
  depth = 0;
  for (;; ++k) {
    // The end closes the last item as a comma would, and its bounds test must come before
    // tokens[k] is read. "select a, f(b, c) from t" gives two items, as the inner comma is at
    // depth 1.
    const bool atEnd = k >= tokens.size() || (depth == 0 && endsSelectList(tokens[k]));
    if (atEnd || (depth == 0 && isSymbol(tokens[k], text, ","))) {
      items.push_back(classify(text, tokens.data() + start, k - start));
      start = k + 1;
      if (atEnd) break;
      continue;
    }
    if (isSymbol(tokens[k], text, "(") || isSymbol(tokens[k], text, "[")) ++depth;
    if (isSymbol(tokens[k], text, ")") || isSymbol(tokens[k], text, "]")) --depth;
  }
  return items;
}

}  // namespace fluxora::engine::sql
