// The JSON reader and writer of the automation interface: what a request line becomes and how a
// response is written, byte for byte, including the descriptions of every kind of bad line.
#include "comum/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fluxora::testing {
namespace {

struct Line {
  std::string text;
  std::string expected;  // the value written back, or the description of the refusal
};

std::string readAndWrite(const std::string& text) {
  std::string error;
  const auto v = json::parse(text, error);
  return v ? json::dump(*v) : error;
}

// Every line of the table reads (and writes back) as it says; one process for the whole table.
void expectEveryLine(const std::vector<Line>& lines) {
  for (const Line& l : lines) EXPECT_EQ(readAndWrite(l.text), l.expected) << l.text.substr(0, 80);
}

TEST(JsonReader, KeepsWhatTheLineSays) {
  const std::string deep64 = std::string(64, '[') + std::string(64, ']');
  expectEveryLine({
      // Numbers keep the text they were written with, whatever their size.
      {"[-0,1.5e2,-2E-3,12345678901234567890123,1e4000]",
       "[-0,1.5e2,-2E-3,12345678901234567890123,1e4000]"},
      {" {\"op\" : \"x\" ,\n\"n\":\t7 }\r", "{\"op\":\"x\",\"n\":7}"},
      // Escapes are read; a backspace and a form feed are written in the long form.
      {R"({"v":"a\b\fc\/\u00e9\ud83d\ude00\"\\\n\u0001"})",
       R"({"v":"a\u0008\u000cc/é😀\"\\\n\u0001"})"},
      {R"("\\b\\f")", R"("\\b\\f")"},
      // 64 levels of nesting are read; members keep their order.
      {deep64, deep64},
      {R"({"b":1,"a":[true,false,null]})", R"({"b":1,"a":[true,false,null]})"},
  });
}

TEST(JsonReader, RefusesBadLinesSayingWhatAndWhere) {
  expectEveryLine({
      {"isto não é JSON", "JSON inválido: valor inesperado (posição 0)"},
      {"", "JSON inválido: fim inesperado (posição 0)"},
      {"[1,", "JSON inválido: fim inesperado (posição 3)"},
      {"[1,]", "JSON inválido: valor inesperado (posição 3)"},
      {"[1 2]", "JSON inválido: esperava ',' ou ']' (posição 3)"},
      {"[true false]", "JSON inválido: esperava ',' ou ']' (posição 6)"},
      {"{\"a\" 1}", "JSON inválido: esperava ':' (posição 5)"},
      {"{1:2}", "JSON inválido: esperava o nome de um campo (posição 1)"},
      {"{\"a\":1 \"b\":2}", "JSON inválido: esperava ',' ou '}' (posição 7)"},
      {"{\"a\":1}x", "JSON inválido: conteúdo após o fim do valor JSON (posição 7)"},
      {"01", "JSON inválido: conteúdo após o fim do valor JSON (posição 1)"},
      // A NUL byte is no end of the line.
      {std::string("{\"a\":1}\0{}", 10),
       "JSON inválido: conteúdo após o fim do valor JSON (posição 7)"},
      {std::string("[1,\0]", 5), "JSON inválido: valor inesperado (posição 3)"},
      {"\xEF\xBB\xBF{}", "JSON inválido: valor inesperado (posição 0)"},
      {"tru", "JSON inválido: valor inesperado (posição 0)"},
      {"NaN", "JSON inválido: valor inesperado (posição 0)"},
      {"-", "JSON inválido: número inválido (posição 1)"},
      {"1.", "JSON inválido: número inválido (posição 2)"},
      {"1e+", "JSON inválido: número inválido (posição 3)"},
      {"1e5000", "JSON inválido: número fora do limite (posição 0)"},
      {"\"abc", "JSON inválido: texto sem fim (posição 4)"},
      {"\"abc\\", "JSON inválido: texto sem fim (posição 5)"},
      {"\"a\\qb\"", "JSON inválido: escape inválido (posição 4)"},
      {"\"a\\u12\"", "JSON inválido: escape \\u inválido (posição 4)"},
      {"\"\\ud800x\"", "JSON inválido: par substituto inválido (posição 7)"},
      {"\"\\ud800\\u00zz\"", "JSON inválido: par substituto inválido (posição 12)"},
      {"\"\\udc00\"", "JSON inválido: par substituto inválido (posição 7)"},
      {"\"a\xC3\x28\"", "JSON inválido: UTF-8 inválido (posição 2)"},
      {"\"\xC0\xAF\"", "JSON inválido: UTF-8 inválido (posição 1)"},
      {"\"\xED\xA0\x80\"", "JSON inválido: UTF-8 inválido (posição 1)"},
      {"\"a\x01\"", "JSON inválido: caractere de controle em texto (posição 2)"},
      // A repeated name is reported after its value, the deepest first.
      {"{\"a\":1,\"a\":2}", "JSON inválido: campo repetido 'a' (posição 12)"},
      {"{\"a\":{\"b\":1,\"b\":2},\"a\":3}", "JSON inválido: campo repetido 'b' (posição 17)"},
      {"{\"a\":1,\"a\":tru}", "JSON inválido: valor inesperado (posição 11)"},
      {std::string(65, '[') + "1" + std::string(65, ']'),
       "JSON inválido: aninhamento profundo demais (posição 65)"},
      {std::string(66, '['), "JSON inválido: aninhamento profundo demais (posição 65)"},
  });
}

// Whatever a host's query returns, the response stays JSON: bytes that are not UTF-8 are written
// as U+FFFD.
TEST(JsonWriter, WritesTextThatIsNotUtf8AsReplacementCharacters) {
  json::Value v = json::Value::object();
  v.set("Historico", json::Value::string("A\xFF"
                                         "B\xC3"));
  const std::string written = json::dump(v);
  EXPECT_EQ(written,
            "{\"Historico\":\"A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD\"}");
  std::string error;
  EXPECT_TRUE(json::parse(written, error)) << error;
}

}  // namespace
}  // namespace fluxora::testing
