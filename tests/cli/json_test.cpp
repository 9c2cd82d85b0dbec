// The JSON reader and writer of the automation interface: what a request line becomes and how a
// response is written, byte for byte, including the descriptions of every kind of bad line.
#include "json.h"

#include <gtest/gtest.h>

#include <string>

namespace fluxora::testing {
namespace {

struct Line {
  std::string text;
  std::string expected;  // the value written back, or the description of the refusal
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.text.substr(0, 80);
}

std::string readAndWrite(const std::string& text) {
  std::string error;
  const auto v = json::parse(text, error);
  return v ? json::dump(*v) : error;
}

class JsonLine : public ::testing::TestWithParam<Line> {};

TEST_P(JsonLine, ReadsAndWritesAsTheContractSays) {
  EXPECT_EQ(readAndWrite(GetParam().text), GetParam().expected);
}

const std::string kDeep64 = std::string(64, '[') + std::string(64, ']');

INSTANTIATE_TEST_SUITE_P(
    Accepted, JsonLine,
    ::testing::Values(
        // Numbers keep the text they were written with, whatever their size.
        Line{"[-0,1.5e2,-2E-3,12345678901234567890123,1e4000]",
             "[-0,1.5e2,-2E-3,12345678901234567890123,1e4000]"},
        Line{" {\"op\" : \"x\" ,\n\"n\":\t7 }\r", "{\"op\":\"x\",\"n\":7}"},
        // Escapes are read; a backspace and a form feed are written in the long form.
        Line{R"({"v":"a\b\fc\/\u00e9\ud83d\ude00\"\\\n\u0001"})",
             R"({"v":"a\u0008\u000cc/é😀\"\\\n\u0001"})"},
        Line{R"("\\b\\f")", R"("\\b\\f")"},
        // 64 levels of nesting are read; members keep their order.
        Line{kDeep64, kDeep64},
        Line{R"({"b":1,"a":[true,false,null]})", R"({"b":1,"a":[true,false,null]})"}));

INSTANTIATE_TEST_SUITE_P(
    Refused, JsonLine,
    ::testing::Values(
        Line{"isto não é JSON", "JSON inválido: valor inesperado (posição 0)"},
        Line{"", "JSON inválido: fim inesperado (posição 0)"},
        Line{"[1,", "JSON inválido: fim inesperado (posição 3)"},
        Line{"[1,]", "JSON inválido: valor inesperado (posição 3)"},
        Line{"[1 2]", "JSON inválido: esperava ',' ou ']' (posição 3)"},
        Line{"[true false]", "JSON inválido: esperava ',' ou ']' (posição 6)"},
        Line{"{\"a\" 1}", "JSON inválido: esperava ':' (posição 5)"},
        Line{"{1:2}", "JSON inválido: esperava o nome de um campo (posição 1)"},
        Line{"{\"a\":1 \"b\":2}", "JSON inválido: esperava ',' ou '}' (posição 7)"},
        Line{"{\"a\":1}x", "JSON inválido: conteúdo após o fim do valor JSON (posição 7)"},
        Line{"01", "JSON inválido: conteúdo após o fim do valor JSON (posição 1)"},
        // A NUL byte is no end of the line.
        Line{std::string("{\"a\":1}\0{}", 10),
             "JSON inválido: conteúdo após o fim do valor JSON (posição 7)"},
        Line{std::string("[1,\0]", 5), "JSON inválido: valor inesperado (posição 3)"},
        Line{"\xEF\xBB\xBF{}", "JSON inválido: valor inesperado (posição 0)"},
        Line{"tru", "JSON inválido: valor inesperado (posição 0)"},
        Line{"NaN", "JSON inválido: valor inesperado (posição 0)"},
        Line{"-", "JSON inválido: número inválido (posição 1)"},
        Line{"1.", "JSON inválido: número inválido (posição 2)"},
        Line{"1e+", "JSON inválido: número inválido (posição 3)"},
        Line{"1e5000", "JSON inválido: número fora do limite (posição 0)"},
        Line{"\"abc", "JSON inválido: texto sem fim (posição 4)"},
        Line{"\"abc\\", "JSON inválido: texto sem fim (posição 5)"},
        Line{"\"a\\qb\"", "JSON inválido: escape inválido (posição 4)"},
        Line{"\"a\\u12\"", "JSON inválido: escape \\u inválido (posição 4)"},
        Line{"\"\\ud800x\"", "JSON inválido: par substituto inválido (posição 7)"},
        Line{"\"\\ud800\\u00zz\"", "JSON inválido: par substituto inválido (posição 12)"},
        Line{"\"\\udc00\"", "JSON inválido: par substituto inválido (posição 7)"},
        Line{"\"a\xC3\x28\"", "JSON inválido: UTF-8 inválido (posição 2)"},
        Line{"\"\xC0\xAF\"", "JSON inválido: UTF-8 inválido (posição 1)"},
        Line{"\"\xED\xA0\x80\"", "JSON inválido: UTF-8 inválido (posição 1)"},
        Line{"\"a\x01\"", "JSON inválido: caractere de controle em texto (posição 2)"},
        // A repeated name is reported after its value, the deepest first.
        Line{"{\"a\":1,\"a\":2}", "JSON inválido: campo repetido 'a' (posição 12)"},
        Line{"{\"a\":{\"b\":1,\"b\":2},\"a\":3}", "JSON inválido: campo repetido 'b' (posição 17)"},
        Line{"{\"a\":1,\"a\":tru}", "JSON inválido: valor inesperado (posição 11)"},
        Line{std::string(65, '[') + "1" + std::string(65, ']'),
             "JSON inválido: aninhamento profundo demais (posição 65)"},
        Line{std::string(66, '['), "JSON inválido: aninhamento profundo demais (posição 65)"}));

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
