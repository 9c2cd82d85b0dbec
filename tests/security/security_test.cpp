// Security of the ledger file and of the library's entry points: encryption at rest, a host's
// query that cannot write, passwords that never show, and logins that do the same work whether
// the login or the password is wrong.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/run_process.h"
#include "cli/table_digest.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "model/schema.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Sets an environment variable for the life of the object, restoring the old value after.

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const kChaveDoBanco = "chave-do-banco-Q7w!9z";

// What must never be readable in an encrypted file: entry texts, master data, the schema.
const char* const kReadable[] = {
    "SEGREDO INCONFUNDIVEL",   "DOC-SIGILO-77",    "SQLite format 3", "CAIXA MATRIZ",
    "HistoricosDeLancamentos", "USUÁRIO DE TESTE", "$argon2id$"};

class EncryptionAtRest : public ::testing::Test {
 protected:
  // Creates a ledger under `password` (empty: plain) and posts one entry with telling texts; the
  // connection stays open, so part of the change is still in the write-ahead log.
  void postSecret(const std::string& password) {
    ScopedEnv env("FLUXORA_DB_PASSWORD", password);
    createLedger(db_);
    fx_.InicializarFX(db_, kLogin, kSenha);
    fx_.FazerLancamentoFX(D(2027, 3, 5), D(2027, 3, 5), M("123.45"), "segredo inconfundivel",
                          "1.0101", "3", "", 0, "DOC-SIGILO-77");
  }
  std::string everything() { return fileBytes(db_) + fileBytes(db_ + "-wal"); }

  TempDir dir_;
  std::string db_ = dir_.file("cofre.db");
  Fluxora fx_;
};

TEST_F(EncryptionAtRest, PlainFileShowsItsTextsSoTheCheckCanSeeThem) {
  postSecret("");
  EXPECT_NE(everything().find("SEGREDO INCONFUNDIVEL"), std::string::npos);
}

TEST_F(EncryptionAtRest, EncryptedFileAndItsLogHoldNoReadableText) {
  postSecret(kChaveDoBanco);
  std::string bytes = everything();
  ASSERT_GT(fileBytes(db_ + "-wal").size(), 0u);  // the log holds part of the ledger
  for (const char* text : kReadable) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
  CloseDatabase();  // the last connection copies the log into the file
  bytes = everything();
  for (const char* text : kReadable) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
}

TEST_F(EncryptionAtRest, OpensWithNoOtherPassword) {
  postSecret(kChaveDoBanco);
  CloseDatabase();
  const std::string right = kChaveDoBanco;
  for (const std::string& wrong :
       {std::string(), std::string("errada"), right + "x", right.substr(0, right.size() - 1),
        std::string("CHAVE-DO-BANCO-Q7W!9Z")}) {
    engine::OpenOptions o;
    o.path = db_;
    o.password = wrong;
    try {
      engine::openSqlite(o);
      ADD_FAILURE() << "opened with '" << wrong << "'";
    } catch (const FluxoraError& e) {
      EXPECT_EQ(e.numero(), engine::kCodeNotADatabase);
    }
    ScopedEnv env("FLUXORA_DB_PASSWORD", wrong);
    try {
      fx_.InicializarFX(db_, kLogin, kSenha);
      ADD_FAILURE() << "logged in with '" << wrong << "'";
    } catch (const FluxoraError& e) {
      EXPECT_EQ(e.numero(), engine::kCodeNotADatabase);
      EXPECT_EQ(e.origem(), "em Fluxora_InicializarFX");
      EXPECT_EQ((e.descricao() + e.origem()).find(right), std::string::npos);
    }
    const ToolResult t = runTool({"verificar", db_}, "", {"FLUXORA_DB_PASSWORD=" + wrong});
    EXPECT_EQ(t.exitCode, 1);
    if (!wrong.empty()) {
      EXPECT_EQ((t.out + t.err).find(wrong), std::string::npos) << t.err;
    }
  }
  ScopedEnv env("FLUXORA_DB_PASSWORD", right);
  fx_.InicializarFX(db_, kLogin, kSenha);
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT Historico FROM Lancamentos").Field("Historico").asText(),
            "SEGREDO INCONFUNDIVEL");
}

// A host's query reads; by no route does it write, to this file or to any other.
class ReadOnlyQuery : public LedgerTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.insert(e.path().filename());
    return names;
  }
  std::string inDir(const std::string& sql) {
    std::string out = sql;
    for (size_t at; (at = out.find("DIR")) != std::string::npos;) out.replace(at, 3, dir_.path());
    return out;
  }
};

const char* const kWrites[] = {
    "INSERT INTO Serial VALUES (5)",
    "UPDATE Serial SET Serial = 99",
    "DELETE FROM Lancamentos",
    "REPLACE INTO Serial (rowid, Serial) VALUES (1, 7)",
    "INSERT INTO Serial VALUES (5) RETURNING Serial",
    "UPDATE Serial SET Serial = 99 RETURNING *",
    "WITH x AS (SELECT 1) DELETE FROM Lancamentos",
    "WITH x AS (SELECT 1) INSERT INTO Serial SELECT 8 FROM x",
    "SELECT 1; DELETE FROM Lancamentos",
    "SELECT 1;DELETE FROM Lancamentos;",
    "SELECT 1 -- comment\n; UPDATE Serial SET Serial = 9",
    "/* a */ SELECT 1; /* b */ DROP TABLE Serial",
    "SELECT * FROM Lancamentos; PRAGMA user_version = 3",
    "CREATE TABLE t (x)",
    "CREATE TEMP TABLE t (x)",
    "CREATE TEMP VIEW v AS SELECT 1",
    "CREATE TEMP TRIGGER g AFTER INSERT ON Serial BEGIN DELETE FROM Lancamentos; END",
    "CREATE INDEX i ON Serial (Serial)",
    "CREATE VIRTUAL TABLE v USING fts4(x)",
    "DROP TABLE Serial",
    "DROP INDEX LancamentosConta",
    "ALTER TABLE Serial ADD COLUMN y",
    "ALTER TABLE Serial RENAME TO Serial2",
    "ATTACH DATABASE 'DIR/novo.db' AS novo",
    "ATTACH 'file:DIR/uri.db?mode=rwc' AS u",
    "DETACH novo",
    "PRAGMA journal_mode = DELETE",
    "PRAGMA user_version = 7",
    "PRAGMA query_only = 0",
    "PRAGMA writable_schema = 1",
    "PRAGMA key = 'outra'",
    "PRAGMA rekey = 'outra'",
    "PRAGMA wal_checkpoint(TRUNCATE)",
    "PRAGMA foreign_keys = ON",
    "PRAGMA synchronous = OFF",
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT a",
    "RELEASE a",
    "VACUUM",
    "VACUUM INTO 'DIR/copia.db'",
    "REINDEX",
    "ANALYZE",
    "SELECT load_extension('DIR/x.so')",
    "SELECT writefile('DIR/escrito.txt', 'x')",
    "SELECT readfile('/etc/passwd')",
    "SELECT sqlcipher_export('main')",
    "SELECT fts3_tokenizer('simple')",
    "SELECT * FROM sqlite_dbpage",
    "SELECT edit('x')",
    "SELECT * FROM Lancamentos WHERE 1 = (SELECT load_extension('DIR/y.so'))",
};

TEST_P(ReadOnlyQuery, IsRefusedAndChangesNothing) {
  post(D(2027, 3, 1), "25.00", "1.01", "3", "01", 1);
  const uint64_t before = tableDigest(raw());
  const std::set<std::string> filesBefore = files();
  try {
    fx_.AbrirRecordsetFX(inDir(GetParam()));
    ADD_FAILURE() << "aceita: " << GetParam();
  } catch (const FluxoraError& e) {
    // The guard's refusals speak Portuguese; other failures are the engine's own.
    if (e.numero() == engine::kCodeAuth) {
      EXPECT_EQ(e.descricao(), "Consulta somente de leitura: o comando não é permitido.");
    }
    EXPECT_NE(e.descricao(), "not authorized");
  }
  EXPECT_EQ(tableDigest(raw()), before) << GetParam();
  EXPECT_EQ(files(), filesBefore) << GetParam();
  // The connection writes again for the library itself: nothing of the guard is left on it.
  post(D(2027, 3, 2), "1.00");
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, ReadOnlyQuery, ::testing::ValuesIn(kWrites));

TEST_F(LedgerTest, HostQueriesStillReadTheWholeFile) {
  post(D(2027, 3, 1), "25.00");
  const uint64_t before = tableDigest(raw());
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT * FROM Lancamentos").RecordCount(), 1);
  // The engine's own catalog is readable too.
  const std::string catalogo = raw().kind() == engine::Connection::Kind::File
                                   ? "SELECT name FROM sqlite_master"
                                   : "SELECT tablename FROM pg_tables";
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT lower(Historico), count(*) FROM Lancamentos GROUP BY 1 "
                                 "UNION ALL SELECT c.*, 0 FROM (" +
                                 catalogo + ") AS c")
                .RecordCount(),
            1 + scalar("SELECT count(*) FROM (" + catalogo + ") AS c"));
  EXPECT_EQ(fx_.AbrirRecordsetFX("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < 10) SELECT x FROM c")
                .RecordCount(),
            10);
  EXPECT_EQ(tableDigest(raw()), before);
}

// Neither users' passwords nor the database password ever show: not in responses, not in error
// texts, not on standard output or error, not in the file.
TEST_F(LedgerTest, PasswordsNeverShow) {
  const std::string wrong = "senha-errada-K2#x";
  {
    RunProcess p(FLUXORA_BINARY, db_, {}, dir_.file("run.stderr"));
    std::string out;
    for (const std::string& line :
         {"{\"op\":\"InicializarFX\",\"IdUsuario\":\"teste\",\"SenhaUsuario\":\"" + wrong + "\"}",
          "{\"op\":\"InicializarFX\",\"IdUsuario\":\"ninguem\",\"SenhaUsuario\":\"" + wrong + "\"}",
          std::string("{\"op\":\"InicializarFX\",\"IdUsuario\":\"teste\",\"SenhaUsuario\":\"") +
              kSenha + "\"}",
          std::string("{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"SELECT * FROM Usuarios\"}")})
      out += p.request(line).value_or("(no response)") + "\n";
    p.finish();
    out += fileBytes(dir_.file("run.stderr"));
    EXPECT_EQ(out.find(wrong), std::string::npos) << out;
    EXPECT_EQ(out.find(kSenha), std::string::npos) << out;
    // The stored form is a hash (below), and no host's query reads it.
    EXPECT_EQ(out.find("$argon2id$"), std::string::npos) << out;
  }
  {
    const ToolResult t =
        runTool({"usuario", db_, "maria", "MARIA SILVA"}, "", {"FLUXORA_SENHA=clara-como-agua-9"});
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_EQ((t.out + t.err).find("clara-como-agua-9"), std::string::npos) << t.out;
  }
  auto cur = raw().open(engine::Sql("SELECT Senha FROM Usuarios WHERE IdLogin = 'maria'"));
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->text(0).rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(fileBytes(db_).find("clara-como-agua-9"), std::string::npos);
  EXPECT_EQ(fileBytes(db_ + "-wal").find("clara-como-agua-9"), std::string::npos);
  try {
    fx_.InicializarFX(db_, kLogin, wrong);
    ADD_FAILURE();
  } catch (const FluxoraError& e) {
    EXPECT_EQ((e.descricao() + e.origem() + e.what()).find(wrong), std::string::npos);
  }
}

// Every login spends exactly one Argon2id computation, whatever is wrong with it: an unknown
// login is refused doing the same work as a wrong password (timings are measured by the
// reliability harness, not asserted here).
TEST_F(LedgerTest, EveryLoginSpendsOneArgon2Computation) {
  raw().execute(
      engine::Sql("INSERT INTO Usuarios (Id, IdLogin, Senha, Inativo, DesUsuario) "
                  "VALUES (2, 'legado', 'clara', '0', 'USUÁRIO ANTIGO')"));
  schema::addUser(raw(), 3, "inativo", "senha-do-inativo", "USUÁRIO INATIVO");
  raw().execute(engine::Sql("UPDATE Usuarios SET Inativo = '1' WHERE Id = 3"));
  int computations = 0;
  testhook::install(
      [&](const char* point) { computations += std::string(point) == "senha.argon2"; });
  struct Case {
    const char* login;
    const char* senha;
    const char* refusal;  // nullptr: logged in
  };
  const char* const kIncorreta = "Informação de senha ou usuário incorreta.";
  const Case cases[] = {
      {"ninguem", "qualquer", kIncorreta},
      {kLogin, "errada", kIncorreta},
      {"legado", "errada", kIncorreta},
      {"inativo", "errada", kIncorreta},
      {"inativo", "senha-do-inativo", "Usuário desativado."},
      {"' OR '1'='1", "' OR '1'='1", kIncorreta},
      {kLogin, kSenha, nullptr},
      {"legado", "clara", nullptr},
  };
  for (const Case& c : cases) {
    computations = 0;
    try {
      fx_.InicializarFX(db_, c.login, c.senha);
      EXPECT_EQ(c.refusal, nullptr) << c.login;
    } catch (const FluxoraError& e) {
      ASSERT_NE(c.refusal, nullptr) << c.login << ": " << e.descricao();
      EXPECT_EQ(e.numero(), FX_ERRO_LOGIN);
      EXPECT_EQ(e.descricao(), c.refusal);
    }
    EXPECT_EQ(computations, 1) << c.login << " / " << c.senha;
  }
}

}  // namespace
}  // namespace fluxora::testing
