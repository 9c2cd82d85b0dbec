// What the engine layer reads from a statement's text without a parser: the placeholders it
// numbers for the server, a second statement in a host's text, the names of a select list; and
// how a server URI is shown without its password.
#include "frame/sql_lexer.h"

#include <gtest/gtest.h>

#include "frame/engine.h"

namespace fluxora::engine {
namespace {

TEST(SqlLexer, NumbersPlaceholdersOutsideLiteralsNamesAndComments) {
  const struct {
    const char* in;
    const char* out;
    size_t count;
  } cases[] = {
      {"SELECT ? , ?", "SELECT $1 , $2", 2},
      {"INSERT INTO t VALUES ('?', ?, \"a?\")", "INSERT INTO t VALUES ('?', $1, \"a?\")", 1},
      {"SELECT 'it''s ?' || ?", "SELECT 'it''s ?' || $1", 1},
      {"SELECT E'\\' ?' , ?", "SELECT E'\\' ?' , $1", 1},
      {"SELECT ? -- why?\n, ? /* a ? /* nested ? */ ? */ , ?",
       "SELECT $1 -- why?\n, $2 /* a ? /* nested ? */ ? */ , $3", 3},
      {"CREATE FUNCTION f() RETURNS int AS $$ SELECT '?' $$ LANGUAGE sql; SELECT ?",
       "CREATE FUNCTION f() RETURNS int AS $$ SELECT '?' $$ LANGUAGE sql; SELECT $1", 1},
      {"SELECT $x$ ? $x$, ?", "SELECT $x$ ? $x$, $1", 1},
      {"SELECT a$b, ?", "SELECT a$b, $1", 1},
  };
  for (const auto& c : cases) {
    size_t n = 0;
    EXPECT_EQ(sql::numberPlaceholders(c.in, n), c.out) << c.in;
    EXPECT_EQ(n, c.count) << c.in;
  }
}

TEST(SqlLexer, FindsASecondStatementBehindCommentsAndLiterals) {
  const char* single[] = {"SELECT 1",
                          "SELECT 1;",
                          "SELECT 1 ; -- fim\n",
                          "SELECT ';DELETE'",
                          "SELECT $$;DELETE$$",
                          "SELECT 1 /* ; DROP */",
                          "SELECT \";\" FROM t;;"};
  const char* two[] = {"SELECT 1; DELETE FROM t", "SELECT 1;DELETE FROM t;",
                       "SELECT 1 -- c\n; UPDATE t SET a = 1", "/* a */ SELECT 1; /* b */ DROP t"};
  for (const char* s : single) EXPECT_FALSE(sql::holdsSecondStatement(sql::tokenize(s))) << s;
  for (const char* s : two) EXPECT_TRUE(sql::holdsSecondStatement(sql::tokenize(s))) << s;
}

TEST(SqlLexer, SelectListNamesAsWritten) {
  using K = sql::SelectItem::Kind;
  const std::string text =
      "WITH x AS (SELECT 1 AS a) SELECT DISTINCT l.CodConta, count(*), sum(Valor) AS Total, "
      "Valor total2, \"Com Espaço\", Valor::text, CASE WHEN a THEN 1 END, x.*, 1 FROM l";
  const auto items = sql::selectList(text, sql::tokenize(text));
  const std::vector<std::pair<K, std::string>> expected = {
      {K::Name, "CodConta"},
      {K::Expression, "count(*)"},
      {K::Name, "Total"},
      {K::Name, "total2"},
      {K::Name, "Com Espaço"},
      {K::Expression, "Valor::text"},
      {K::Expression, "CASE WHEN a THEN 1 END"},
      {K::Star, "*"},
      {K::Expression, "1"}};
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, expected[i].first) << i;
    EXPECT_EQ(items[i].text, expected[i].second) << i;
  }
  EXPECT_TRUE(items[2].aliased);
  EXPECT_FALSE(items[0].aliased);
  EXPECT_TRUE(sql::selectList("VALUES (1)", sql::tokenize("VALUES (1)")).empty());
}

TEST(ServerUri, IsToldFromAFilePathAndShownWithoutItsPassword) {
  EXPECT_TRUE(isServerUri("postgresql://h/db"));
  EXPECT_TRUE(isServerUri("postgres:///db?host=/tmp"));
  EXPECT_FALSE(isServerUri("razao.db"));
  EXPECT_FALSE(isServerUri("./postgresql://x"));
  const struct {
    const char* in;
    const char* shown;
  } cases[] = {
      {"postgresql://maria:s3gr3d0@servidor:5432/razao", "postgresql://servidor:5432/razao"},
      {"postgres://maria:a%40b@h/db?sslmode=require", "postgres://h/db?sslmode=require"},
      {"postgresql:///razao?host=/tmp/s&password=s3gr3d0&user=maria",
       "postgresql:///razao?host=/tmp/s&user=maria"},
      {"postgresql://h/db?%70assword=s3gr3d0", "postgresql://h/db"},
      {"postgresql://maria@h/db", "postgresql://h/db"},
      // A password with an "@" or a "/" left unencoded is no part of the host either.
      {"postgresql://maria:s3gr@3d0@h/db", "postgresql://h/db"},
      {"postgresql://maria:s3g/r3d0@h:5432/db?sslmode=require",
       "postgresql://h:5432/db?sslmode=require"},
      {"razao.db", "razao.db"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownTarget(c.in), c.shown) << c.in;
    EXPECT_EQ(shownTarget(c.in).find("s3gr3d0"), std::string::npos);
  }
}

}  // namespace
}  // namespace fluxora::engine
