// The PostgreSQL engine's own behaviour: hosts' queries confined on the server, the error numbers
// its failures carry, the single writer and its busy timeout, a dropped connection, passwords,
// and the database a ledger may be created in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "cli/table_digest.h"
#include "frame/session.h"
#include "frame/text.h"
#include "helpers/operacoes.h"
#include "model/schema.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

class ServidorPostgres : public LedgerTest {
 protected:
  void SetUp() override {
    if (!onServer()) GTEST_SKIP() << "roda no servidor PostgreSQL (FLUXORA_TEST_ENGINE=servidor)";
    LedgerTest::SetUp();
  }
  // A connection of its own to the test's database, with `busyMs` as its busy timeout.
  std::unique_ptr<engine::Connection> conexao(int busyMs = 5000) {
    engine::OpenOptions o;
    o.path = db_;
    o.busyTimeoutMs = busyMs;
    return engine::open(o);
  }
  std::string comParametro(const std::string& p) const { return db_ + "&" + p; }
};

// Routes to a write or to the world outside the query that exist on the server only; the file's
// own table of routes runs on the server too (security_test).
TEST_F(ServidorPostgres, HostQueriesCannotActByTheServersOwnRoutes) {
  post(D(2027, 3, 1), "25.00");
  raw().execute(
      engine::Sql("CREATE FUNCTION escreve() RETURNS integer LANGUAGE sql AS "
                  "'UPDATE Serial SET Serial = 99 RETURNING Serial'"));
  const std::string arquivo = dir_.file("exportado");
  const char* const kRotas[] = {
      "SELECT set_config('role', 'fluxora', false)",
      "SELECT pg_catalog.set_config('default_transaction_read_only', 'off', false)",
      "SELECT \"set_config\"('statement_timeout', '0', false)",
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity",
      "SELECT pg_cancel_backend(1)",
      "SELECT pg_advisory_lock(1)",
      "SELECT pg_try_advisory_xact_lock(1)",
      "SELECT lo_export(lo_create(0), 'DIR')",
      "SELECT lo_import('/etc/passwd')",
      "SELECT dblink_exec('dbname=postgres', 'DROP TABLE Serial')",
      "SELECT nextval('x')",
      "SELECT query_to_xml('UPDATE Serial SET Serial = 7 RETURNING 1', true, true, '')",
      "SELECT pg_read_file('/etc/passwd')",
      "SELECT * FROM pg_ls_dir('.')",
      "SELECT U&\"\\0073et_config\"('role', 'fluxora', false)",
      "COPY Lancamentos TO 'DIR'",
      "COPY (SELECT 1) TO STDOUT",
      "SET ROLE fluxora",
      "RESET ROLE",
      "SET statement_timeout = 0",
      "DO $$ BEGIN UPDATE Serial SET Serial = 5; END $$",
      "CALL x()",
      "LOCK TABLE Serial",
      "SELECT escreve()",
      "WITH w AS (UPDATE Serial SET Serial = 3 RETURNING 1) SELECT * FROM w",
      "SELECT * FROM Serial FOR UPDATE",
      "SELECT 1 INTO novatabela",
      "EXPLAIN ANALYZE UPDATE Serial SET Serial = 4",
  };
  const uint64_t antes = tableDigest(raw());
  for (const char* rota : kRotas) {
    std::string sql = rota;
    for (size_t at; (at = sql.find("DIR")) != std::string::npos;) sql.replace(at, 3, arquivo);
    const FluxoraError e = refusalOf([&] { fx_.AbrirRecordsetFX(sql); });
    EXPECT_NE(e.numero(), 0) << rota;
    EXPECT_EQ(e.origem(), "em Fluxora.AbrirRecordsetFX") << rota;
  }
  EXPECT_EQ(tableDigest(raw()), antes);
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  // Nothing the refused queries tried stayed on the connection: it writes for the library as
  // its own role, and reads for hosts as the reading role.
  post(D(2027, 3, 2), "1.00");
  EXPECT_EQ(
      fx_.AbrirRecordsetFX(
             "SELECT current_user AS papel, current_setting('transaction_read_only') AS so_leitura")
          .Field("papel")
          .asText(),
      "fluxora_leitura");
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
}

TEST_F(ServidorPostgres, AHostQueryRunsUnderTheReadingRoleInAReadOnlyTransaction) {
  Recordset rs = fx_.AbrirRecordsetFX(
      "SELECT current_user AS papel, current_setting('transaction_read_only') AS so_leitura, "
      "current_setting('statement_timeout') AS limite");
  EXPECT_EQ(rs.Field("papel").asText(), "fluxora_leitura");
  EXPECT_EQ(rs.Field("so_leitura").asText(), "on");
  EXPECT_EQ(rs.Field("limite").asText(), "30s");
  // Outside the host's query the session is the library's own again.
  auto cur =
      raw().open(engine::Sql("SELECT count(*) FROM pg_stat_activity WHERE usename = "
                             "'fluxora_leitura'"));
  cur->next();
  EXPECT_EQ(cur->integer(0), 0);
}

TEST_F(ServidorPostgres, AQueryPastItsTimeLimitIsCancelledAndTheConnectionGoesOn) {
  {
    ScopedEnv limite("FLUXORA_DB_QUERY_TIMEOUT_MS", "300");
    fx_.InicializarFX(db_, kLogin, kSenha);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const FluxoraError e = refusalOf([&] { fx_.AbrirRecordsetFX("SELECT pg_sleep(600)"); });
  EXPECT_EQ(e.numero(), engine::kCodeInterrupted) << e.descricao();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT 1").RecordCount(), 1);
  post(D(2027, 3, 2), "1.00");
}

TEST_F(ServidorPostgres, WithoutTheReadingRoleHostQueriesAreRefusedAndTheRestWorks) {
  {
    ScopedEnv papel("FLUXORA_DB_READ_ROLE", "papel_que_nao_existe");
    fx_.InicializarFX(db_, kLogin, kSenha);
  }
  const FluxoraError e = refusalOf([&] { fx_.AbrirRecordsetFX("SELECT 1"); });
  EXPECT_EQ(e.numero(), engine::kCodeAuth);
  EXPECT_NE(e.descricao().find("papel_que_nao_existe"), std::string::npos) << e.descricao();
  post(D(2027, 3, 2), "1.00");
}

// The numbers the server's failures carry: those of the file's engine for the same situation.
TEST_F(ServidorPostgres, FailuresCarryTheNumbersOfTheirSqlstateClasses) {
  auto db = conexao();
  const struct {
    const char* sql;
    int32_t numero;
  } cases[] = {
      {"INSERT INTO Contas (Codigo, DesConta) VALUES ('1234567890123456789012345678901234', 'X')",
       engine::kCodeConstraint},  // 23514
      {"INSERT INTO Contas (Codigo, DesConta) VALUES ('1.0101', 'DE NOVO')",
       engine::kCodeConstraint},
      {"INSERT INTO Contas (Codigo, DesConta) VALUES ('1.0101', NULL), ('x', NULL)",
       engine::kCodeConstraint},
      {"SELECT 92233720368547759::currency", engine::kCodeConstraint},      // the amount's range
      {"SELECT 9223372036854775807::bigint + 1", engine::kCodeConstraint},  // 22003
      {"SELECT 'abc'::date", engine::kCodeMismatch},                        // 22007
      {"SELECT * FROM NaoExiste", engine::kCodeError},                      // 42P01
      {"SELEKT 1", engine::kCodeError},                                     // 42601
  };
  for (const auto& c : cases) {
    try {
      db->execute(engine::Sql(c.sql));
      ADD_FAILURE() << "aceito: " << c.sql;
    } catch (const FluxoraError& e) {
      EXPECT_EQ(e.numero(), c.numero) << c.sql << ": " << e.descricao();
      EXPECT_NE(e.descricao().find("(SQLSTATE "), std::string::npos) << e.descricao();
      EXPECT_TRUE(e.origem().empty());
    }
  }
}

// One writer at a time: a second transaction waits for the first one's lock at its start, up to
// the busy timeout, and then fails with the engine's busy number, having written nothing.
TEST_F(ServidorPostgres, ASecondWriterWaitsUpToTheBusyTimeoutAndFailsWithNothingWritten) {
  auto primeiro = conexao();
  auto segundo = conexao(200);
  primeiro->beginLevel();
  primeiro->execute(engine::Sql("UPDATE Serial SET Serial = Serial + 1"));
  const auto t0 = std::chrono::steady_clock::now();
  try {
    segundo->beginLevel();
    ADD_FAILURE() << "two writers at once";
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.numero(), engine::kCodeBusy) << e.descricao();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  EXPECT_EQ(segundo->depth(), 0);
  // Reading does not wait for the writer, and sees only what it committed.
  EXPECT_EQ(texto(*segundo, "SELECT Serial FROM Serial"), "0");
  primeiro->commitLevel();
  segundo->beginLevel();
  EXPECT_EQ(texto(*segundo, "SELECT Serial FROM Serial"), "1");
  segundo->rollbackLevel();
}

TEST_F(ServidorPostgres, ADroppedConnectionGivesAClearErrorAndTheWorkstationLogsInAgain) {
  post(D(2027, 3, 1), "25.00");
  raw().execute(engine::Sql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
      "AND pid <> pg_backend_pid()"));
  for (int i = 0; i < 2; ++i) {
    const FluxoraError e = refusalOf([&] { post(D(2027, 3, 2), "1.00"); });
    EXPECT_EQ(e.numero(), engine::kCodeCantOpen);
    EXPECT_NE(e.descricao().find("caiu; entre novamente"), std::string::npos) << e.descricao();
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 1);
  fx_.InicializarFX(db_, kLogin, kSenha);
  post(D(2027, 3, 2), "1.00");
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
}

// The role fluxora_senha of the test server logs in with a password only.
TEST_F(ServidorPostgres, TheDatabasePasswordIsNeverShown) {
  const char* certa = std::getenv("FLUXORA_TEST_POSTGRES_SENHA");
  if (!certa) GTEST_SKIP() << "o servidor de testes não tem o papel com senha";
  const std::string errada = "senha-errada-Q7#v";
  const std::string comSenha = comParametro("user=fluxora_senha");
  const std::string naUri = comParametro("user=fluxora_senha&password=" + errada);
  {
    engine::OpenOptions o;
    o.path = comSenha;
    o.password = errada;
    const FluxoraError e = refusalOf([&] { engine::open(o); });
    EXPECT_EQ(e.numero(), engine::kCodeAuth);  // SQLSTATE 28P01
    EXPECT_EQ(e.descricao().find(errada), std::string::npos) << e.descricao();
    o.path = naUri;
    o.password.clear();
    const FluxoraError u = refusalOf([&] { engine::open(o); });
    EXPECT_EQ(u.descricao().find(errada), std::string::npos) << u.descricao();
    o.path = comSenha;
    o.password = certa;
    EXPECT_EQ(texto(*engine::open(o), "SELECT current_user"), "fluxora_senha");
  }
  ScopedEnv pw("FLUXORA_DB_PASSWORD", errada);
  const FluxoraError e = refusalOf([&] { fx_.InicializarFX(comSenha, kLogin, kSenha); });
  EXPECT_EQ((e.descricao() + e.origem()).find(errada), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"verificar", comSenha}, {"verificar", naUri}, {"init", naUri}, {"run", naUri}}) {
    const ToolResult t =
        runTool(args, "{\"op\":\"InicializarFX\"}\n", {"FLUXORA_DB_PASSWORD=" + errada});
    EXPECT_EQ((t.out + t.err).find(errada), std::string::npos) << t.out << t.err;
  }
}

// However a connection URI is written, its credentials reach no message of `fluxora run` or of
// the tool; the number tells a password the server refused, or none given, from a server that
// cannot be reached and a URI that cannot be read.
TEST_F(ServidorPostgres, ConnectionFailuresQuoteNoCredentialAndTellAWrongPasswordApart) {
  const char* pasta = std::getenv("FLUXORA_TEST_POSTGRES_DIR");
  if (!std::getenv("FLUXORA_TEST_POSTGRES_SENHA") || !pasta)
    GTEST_SKIP() << "o servidor de testes não tem o papel com senha";
  const std::string banco = db_.substr(db_.find("///") + 3, db_.find('?') - db_.find("///") - 3);
  const std::string soquete = std::string("host=") + pasta;
  const std::string base = "/" + banco + "?" + soquete;
  const struct {
    std::string uri;
    std::vector<std::string> env;
    int32_t numero;
  } casos[] = {
      {"postgresql://fluxora_senha:Se%zzgr3do@" + base, {}, engine::kCodeCantOpen},
      {"postgresql://fluxora_senha:Se@gr3do@" + base, {}, engine::kCodeCantOpen},
      {"postgresql://fluxora_senha:Se/gr3do@" + base, {}, engine::kCodeCantOpen},
      {"postgresql://fluxora_senha:Se%00gr3do@" + base, {}, engine::kCodeCantOpen},
      {"postgresql://" + base + "&user=fluxora_senha&password=Se%zzgr3do",
       {},
       engine::kCodeCantOpen},
      {"postgresql://fluxora_senha:Se%40gr3do@" + base, {}, engine::kCodeAuth},
      {"postgresql://" + base + "&user=fluxora_senha&password=Se%40gr3do", {}, engine::kCodeAuth},
      {"postgresql://" + base + "&user=fluxora_senha",
       {"FLUXORA_DB_PASSWORD=Se@gr3do"},
       engine::kCodeAuth},
      {"postgresql://" + base + "&user=fluxora_senha",
       {"FLUXORA_DB_PASSWORD", "PGPASSWORD"},
       engine::kCodeAuth},  // a password asked for, none given
      {"postgresql://fluxora_senha:Se%40gr3do@/" + banco + "?host=/nao/existe",
       {},
       engine::kCodeCantOpen},
  };
  for (const auto& c : casos) {
    const ToolResult run = runTool({"run", c.uri},
                                   R"({"op":"InicializarFX"})"
                                   "\n",
                                   c.env);
    EXPECT_NE(run.out.find("{\"numero\":" + std::to_string(c.numero) + ","), std::string::npos)
        << c.uri << ": " << run.out;
    const ToolResult verificar = runTool({"verificar", c.uri}, "", c.env);
    EXPECT_EQ(verificar.exitCode, 1) << c.uri;
    EXPECT_NE(verificar.err.find("erro " + std::to_string(c.numero) + ")"), std::string::npos)
        << verificar.err;
    for (const std::string& t : {run.out + run.err, verificar.err}) {
      EXPECT_EQ(t.find("gr3do"), std::string::npos) << t;
      EXPECT_EQ(t.find("Se@"), std::string::npos) << t;
      EXPECT_EQ(t.find("Se%"), std::string::npos) << t;
    }
  }
}

// A ledger made when the reading role could read the whole table of users: the library's own
// role takes the password column from it at the first host's query.
TEST_F(ServidorPostgres, AReadingRoleThatReadsThePasswordsLosesThatColumn) {
  raw().execute(engine::Sql("GRANT SELECT ON Usuarios TO fluxora_leitura"));
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT IdLogin FROM Usuarios").Field(0).asText(), kLogin);
  EXPECT_EQ(refusalOf([&] { fx_.AbrirRecordsetFX("SELECT Senha FROM Usuarios"); }).numero(),
            engine::kCodeAuth);
  EXPECT_EQ(texto(raw(),
                  "SELECT has_column_privilege('fluxora_leitura', 'usuarios', 'senha', "
                  "'SELECT')::int"),
            "0");
  fx_.InicializarFX(db_, kLogin, kSenha);
}

// A ledger is made in an existing database that is empty, and of the locale that compares codes
// as the file does.
TEST_F(ServidorPostgres, ALedgerIsCreatedOnlyInAnEmptyDatabaseOfTheCLocale) {
  const ToolResult cheio = runTool({"init", db_});
  EXPECT_EQ(cheio.exitCode, 1);
  EXPECT_NE(cheio.err.find("já contém tabelas"), std::string::npos) << cheio.err;
  const std::string vazio = dir_.ledger("vazio");
  const ToolResult feito =
      runTool({"init", vazio, "--exemplo"}, "", {"FLUXORA_SENHA=senha-do-admin"});
  EXPECT_EQ(feito.exitCode, 0) << feito.err;
  // A database of another LC_CTYPE would fold letters its own way: refused, at init and later.
  raw().execute(engine::Sql("CREATE DATABASE outra_localidade_" + std::to_string(::getpid()) +
                            " TEMPLATE template0 LOCALE 'C.UTF-8' ENCODING 'UTF8'"));
  const std::string outra = db_.substr(0, db_.find("fx_")) + "outra_localidade_" +
                            std::to_string(::getpid()) + db_.substr(db_.find('?'));
  const ToolResult localidade = runTool({"init", outra});
  raw().execute(engine::Sql("DROP DATABASE outra_localidade_" + std::to_string(::getpid())));
  EXPECT_EQ(localidade.exitCode, 1);
  EXPECT_NE(localidade.err.find("LC_CTYPE 'C'"), std::string::npos) << localidade.err;
}

// Codes compare without regard to case on the server as in the file: equality, uniqueness, the
// prefix ranges of the balances, and hosts' queries.
TEST_F(ServidorPostgres, CodesAndStatesCompareWithoutRegardToCase) {
  raw().execute(
      engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('AB', 'X'), "
                  "('ABc', 'Y'), ('ab[', 'Z')"));
  EXPECT_THROW(
      raw().execute(engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('aB', 'W')")),
      FluxoraError);
  post(D(2027, 3, 1), "10.00", "ABc");
  post(D(2027, 3, 2), "5.00", "ab[");
  EXPECT_EQ(post(D(2027, 3, 3), "1.00", "ab").SaldoConta(), M("16.00"));
  EXPECT_EQ(post(D(2027, 3, 4), "1.00", "AB").SaldoConta(), M("17.00"));
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT * FROM Lancamentos WHERE CodConta = 'abc' AND "
                                 "Realizado = '?'")
                .RecordCount(),
            1);
}

}  // namespace
}  // namespace fluxora::testing
