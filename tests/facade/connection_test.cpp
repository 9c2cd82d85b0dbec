// Login, the per-thread connection and the host's read-only queries.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "model/schema.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Checks how a facade gains, shares and loses its database, and what the host may run through it.
// InicializarFX sets the calling thread's connection, a refused login leaves that thread with
// none, and releasing any facade on the thread closes it; expectNotInitialised detects this by
// trying a query. The raw() connection is separate and keeps working after a failed login, so
// tests use it to prepare rows and verify results. Further tests cover encrypted files, read-only
// host queries, interruption and the creation of a ledger.
class Connection : public LedgerTest {
 protected:
  // Stores the password exactly as given, like a legacy row, so that login has to compare clear
  // text instead of a hash.
  void addClearUser(int id, const char* login, const char* senha, int inativo) {
    engine::Sql sql("INSERT INTO Usuarios (Id, IdLogin, Senha, Inativo, DesUsuario) VALUES (");
    sql.bind(int64_t{id}) << ", ";
    sql.bind(login) << ", ";
    sql.bind(senha) << ", ";
    sql.bind(inativo != 0) << ", 'LEGADO')";
    raw().execute(sql);
  }
  // The query itself is valid, so the error can only come from the missing connection.
  void expectNotInitialised() {
    const FluxoraError e = refusalOf([&] { fx_.AbrirRecordsetFX("SELECT 1"); });
    EXPECT_EQ(e.numero(), FX_ERRO_NAO_INICIALIZADO);
    EXPECT_EQ(e.origem(), "em Fluxora.AbrirRecordsetFX");
  }
};

TEST_F(Connection, LoginRefusalsKeepThePlatformMessages) {
  // With the users inactive, the cases show the order of the checks: the password comes first. A
  // wrong password gets the general message, and only the right one reveals that the user is
  // disabled.
  raw().execute(engine::Sql("UPDATE Usuarios SET Inativo = '1'"));
  struct Case {
    const char* login;
    const char* senha;
    const char* descricao;
  } cases[] = {
      {"ninguem", kSenha, "Informação de senha ou usuário incorreta."},
      {kLogin, "errada", "Informação de senha ou usuário incorreta."},  // inactive and wrong
      {kLogin, kSenha, "Usuário desativado."},
  };
  for (const auto& c : cases) {
    const FluxoraError e = refusalOf([&] { fx_.InicializarFX(db_, c.login, c.senha); });
    EXPECT_EQ(e.numero(), FX_ERRO_LOGIN) << c.login;
    EXPECT_EQ(e.descricao(), c.descricao) << c.login;
    EXPECT_EQ(e.origem(), "em Fluxora_InicializarFX") << c.login;
    expectNotInitialised();  // a failed login leaves the thread without a database
  }
}

TEST_F(Connection, PasswordsAreHashedAndLegacyClearOnesStillVerifyExactly) {
  EXPECT_EQ(scalar("SELECT Senha LIKE '$argon2id$%' FROM Usuarios WHERE IdLogin = 'teste'"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM Usuarios WHERE Senha LIKE '%senha-de-teste%'"), 0);
  addClearUser(5, "antigo", "Segredo", 0);
  EXPECT_NO_THROW(fx_.InicializarFX(db_, "ANTIGO", "Segredo"));             // logins ignore case
  EXPECT_THROW(fx_.InicializarFX(db_, "antigo", "segredo"), FluxoraError);  // passwords do not
  // A trailing blank counts too: nothing is trimmed before the comparison.
  EXPECT_THROW(fx_.InicializarFX(db_, "antigo", "Segredo "), FluxoraError);
}

// New files keep logins unique whatever their case; a file made before that may hold a login
// twice, and then neither row's password lets anyone in (a changed password would leave the
// old one working), while a wrong password still gets the usual refusal.
TEST_F(Connection, ARepeatedLoginIsRefusedWithoutRegardToCase) {
  EXPECT_THROW(addClearUser(7, "TESTE", "x", 0), FluxoraError);
  // The index would refuse the second row, as the line above shows. Dropping it recreates a file
  // that already holds the login twice.
  raw().execute(engine::Sql("DROP INDEX UsuariosLogin"));
  addClearUser(7, "dupla", "antiga", 0);
  addClearUser(8, "DUPLA", "nova", 0);
  for (const char* senha : {"antiga", "nova"}) {
    const FluxoraError e = refusalOf([&] { fx_.InicializarFX(db_, "dupla", senha); });
    EXPECT_EQ(e.numero(), FX_ERRO_LOGIN);
    EXPECT_EQ(e.descricao(),
              "Este login está em mais de um cadastro de usuário: o acesso fica bloqueado até que "
              "o administrador deixe um só.");
    EXPECT_EQ(e.origem(), "em Fluxora_InicializarFX");
    expectNotInitialised();
  }
  EXPECT_EQ(refusalOf([&] { fx_.InicializarFX(db_, "dupla", "errada"); }).descricao(),
            "Informação de senha ou usuário incorreta.");
}

TEST_F(Connection, InactiveFlagReadsAsTheBooleanRule) {
  // These are SQL literals pasted into the UPDATE, so text values carry their own quotes. NULL
  // counts as active.
  std::vector<const char*> active = {"'0'", "'FALSE'", "NULL"};
  std::vector<const char*> inactive = {"'1'", "'True'"};
  // The file keeps whatever a host writes; the server's flags hold true, false or null only.
  if (raw().kind() == engine::Connection::Kind::File) {
    // Text that is neither a number nor a boolean word reads as false, while any nonzero number,
    // such as -1, reads as true.
    active.insert(active.end(), {"0", "'sim'", "''"});
    inactive.insert(inactive.end(), {"1", "-1"});
  }
  for (const char* v : active) {
    raw().execute(engine::Sql(std::string("UPDATE Usuarios SET Inativo = ") + v));
    EXPECT_NO_THROW(fx_.InicializarFX(db_, kLogin, kSenha)) << v;
  }
  for (const char* v : inactive) {
    raw().execute(engine::Sql(std::string("UPDATE Usuarios SET Inativo = ") + v));
    EXPECT_EQ(refusalOf([&] { fx_.InicializarFX(db_, kLogin, kSenha); }).descricao(),
              "Usuário desativado.")
        << v;
  }
}

// Login and password are right here, so the failure comes after they are accepted. Even then the
// connection must not stay open.
TEST_F(Connection, NullUserNameFailsTheConversionAndLeavesNoDatabase) {
  raw().execute(engine::Sql("UPDATE Usuarios SET DesUsuario = NULL"));
  const FluxoraError e = refusalOf([&] { fx_.InicializarFX(db_, kLogin, kSenha); });
  EXPECT_EQ(e.numero(), 13);
  EXPECT_EQ(e.origem(), "em Fluxora_InicializarFX");
  expectNotInitialised();
}

// The fixture has already logged in, and the refused second login must not leave that earlier
// session usable.
TEST_F(Connection, WrongLoginAfterASuccessfulOneClosesTheDatabase) {
  EXPECT_THROW(fx_.InicializarFX(db_, kLogin, "errada"), FluxoraError);
  expectNotInitialised();
}

// SQLite can create a missing file on opening, so a mistyped path could yield an empty database.
// Login has to open without creating, and the engine's own code comes back instead of
// FX_ERRO_LOGIN.
TEST_F(Connection, SqliteMissingFileIsTheEnginesErrorAndIsNeverCreated) {
  const std::string missing = dir_.file("nao-existe.db");
  const FluxoraError e = refusalOf([&] { fx_.InicializarFX(missing, kLogin, kSenha); });
  EXPECT_EQ(e.numero(), engine::kCodeCantOpen);
  EXPECT_EQ(e.origem(), "em Fluxora_InicializarFX");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The second facade lives only inside the braces and never logs in, yet its destructor closes the
// connection that fx_ uses on this thread. fx_ must log in again.
TEST_F(Connection, ReleasingOneFacadeClosesTheThreadsConnectionForAll) {
  { Fluxora second; }
  expectNotInitialised();
  fx_.InicializarFX(db_, kLogin, kSenha);
  EXPECT_NO_THROW(fx_.AbrirRecordsetFX("SELECT 1"));
}

TEST_F(Connection, EachThreadHasItsOwnConnection) {
  otherWorkstation([](Fluxora& other) { EXPECT_NO_THROW(other.AbrirRecordsetFX("SELECT 1")); });
  EXPECT_NO_THROW(
      fx_.AbrirRecordsetFX("SELECT 1"));  // the other thread's release closed only its own
}

TEST_F(Connection, SqliteEncryptedFileNeedsItsPasswordAndHoldsNoReadableText) {
  const std::string path = dir_.file("cifrado.db");
  setenv("FLUXORA_DB_PASSWORD", "chave-de-teste", 1);
  createLedger(path);
  fx_.InicializarFX(path, kLogin, kSenha);
  fx_.FazerLancamentoFX(D(2008, 3, 5), D(2008, 3, 5), M("1"), "texto secreto", "1.0101", "3");
  { Fluxora closer; }
  // The facade released above closed the connection, so the next login has to open the file again.
  // A wrong password and no password give the same code, because the file cannot be read as a
  // database without its key.
  setenv("FLUXORA_DB_PASSWORD", "outra", 1);
  EXPECT_EQ(refusalOf([&] { fx_.InicializarFX(path, kLogin, kSenha); }).numero(),
            engine::kCodeNotADatabase);
  unsetenv("FLUXORA_DB_PASSWORD");
  EXPECT_EQ(refusalOf([&] { fx_.InicializarFX(path, kLogin, kSenha); }).numero(),
            engine::kCodeNotADatabase);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("TEXTO SECRETO"), std::string::npos);
  // An unencrypted SQLite file keeps its CREATE TABLE statements as text, so a table name would be
  // visible here.
  EXPECT_EQ(bytes.find("Lancamentos"), std::string::npos);
}

TEST_F(Connection, SqlitePasswordFileMustBeReadableByItsOwnerOnly) {
  const std::string path = dir_.file("cifrado.db");
  const std::string secretFile = dir_.file("senha");
  {
    std::ofstream f(secretFile);
    // The line break is not part of the password: the ledger is created below without it and still
    // opens from this file.
    f << "chave-do-arquivo\n";
  }
  std::filesystem::permissions(
      secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  setenv("FLUXORA_DB_PASSWORD", "chave-do-arquivo", 1);
  createLedger(path);
  // Leaves the file as the only source of the password for the login that follows.
  unsetenv("FLUXORA_DB_PASSWORD");
  setenv("FLUXORA_DB_PASSWORD_FILE", secretFile.c_str(), 1);
  EXPECT_NO_THROW(fx_.InicializarFX(path, kLogin, kSenha));
  // Group read is the only change, so it alone must turn the working login into a refusal.
  std::filesystem::permissions(secretFile, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  const FluxoraError e = refusalOf([&] { fx_.InicializarFX(path, kLogin, kSenha); });
  unsetenv("FLUXORA_DB_PASSWORD_FILE");
  EXPECT_NE(e.descricao().find("não pode ser legível por outros usuários"), std::string::npos);
  EXPECT_EQ(e.descricao().find("chave-do-arquivo"), std::string::npos);
}

TEST_F(Connection, HostQueryReturnsEveryRowTypedByItsColumns) {
  post(D(2008, 3, 5), "-12.34", "1.0101", "3", "0101", 2);
  Recordset rs = fx_.AbrirRecordsetFX(
      "SELECT Id, Valor, Data, Estorno, Historico, CodCentroCusto, Documento FROM Lancamentos",
      dbOpenDynaset);
  ASSERT_EQ(rs.RecordCount(), 1);
  // Column names match whatever their case, and the value arrives as money, not as the stored
  // integer.
  EXPECT_EQ(rs.Field("valor"), Variant(M("-12.34")));
  EXPECT_EQ(rs.Field("Data"), Variant(D(2008, 3, 5)));
  EXPECT_EQ(rs.Field("Estorno"), Variant(false));
  EXPECT_EQ(rs.Field("Id"), Variant(1));
  EXPECT_TRUE(rs.Field("Documento").isNull());
  EXPECT_EQ(rs.Field("CodCentroCusto"), Variant("0101"));
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT * FROM Lancamentos WHERE Id = 99").RecordCount(), 0);
  // A query without rows yields an open recordset already at its end, not an error or a closed
  // one.
  Recordset empty = fx_.AbrirRecordsetFX("SELECT * FROM Lancamentos WHERE Id = 99");
  EXPECT_TRUE(empty.isOpen());
  EXPECT_TRUE(empty.EOF_());
}

TEST_F(Connection, HostQueryCannotWriteByAnyRoute) {
  post(D(2008, 3, 5), "1");
  const std::string attached = dir_.file("outro.db");
  // Must outlive the array below, which holds only a pointer to its text.
  const std::string attach = "ATTACH DATABASE '" + attached + "' AS x";
  const char* writes[] = {
      "DELETE FROM Lancamentos",
      "UPDATE Serial SET Serial = 99",
      "SELECT 1; DELETE FROM Lancamentos",
      "SELECT 1; /* comentário */ UPDATE Serial SET Serial = 99;",
      attach.c_str(),
      "PRAGMA journal_mode = DELETE",
      "PRAGMA query_only = 0",
      "BEGIN",
      "CREATE TABLE t (x)",
      "CREATE TEMP TABLE t (x)",
      "SELECT load_extension('x')",
      "SELECT sqlcipher_export('main')",
      "WITH x AS (SELECT 1) DELETE FROM Lancamentos",
      "INSERT INTO Serial SELECT 5",
      "VACUUM",
      "REINDEX",
  };
  for (const char* sql : writes) {
    const FluxoraError e = refusalOf([&] { fx_.AbrirRecordsetFX(sql); });
    EXPECT_EQ(e.origem(), "em Fluxora.AbrirRecordsetFX") << sql;
    EXPECT_NE(e.numero(), 0) << sql;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 1);
  // The one post above took the number 1, so neither attempted change of Serial got through.
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 1);
  EXPECT_FALSE(std::filesystem::exists(attached));
  // Blanks, a trailing semicolon and comments after the statement are fine.
  EXPECT_EQ(fx_.AbrirRecordsetFX("  SELECT Serial FROM Serial ;  -- fim\n").RecordCount(), 1);
  // The connection still writes afterwards: nothing was left switched off.
  EXPECT_NO_THROW(post(D(2008, 3, 6), "1"));
}

// A process that stops interrupts the hosts' queries running on every thread (the web face does
// so for those still running after the grace it gives them); the connection goes on.
TEST_F(Connection, AHostQueryIsInterruptedWhenTheProcessStopsIt) {
  std::optional<FluxoraError> falha;
  std::atomic<bool> fim{false};
  otherWorkstation([&](Fluxora& outro) {
    // Interrupts repeatedly because a single call made before the query starts would hit nothing,
    // and the query would then run on without end.
    std::thread parador([&] {
      while (!fim) {  // until the query has begun and met the interruption
        engine::interruptHostQueries();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    falha = refusalOf([&] {
      // The recursion has no stopping condition, so only the interruption can end it.
      outro.AbrirRecordsetFX(
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    });
    // Must be set before the join, or the loop would never finish. Joining before the next query
    // also keeps a late interruption from hitting it.
    fim = true;
    parador.join();
    EXPECT_EQ(outro.AbrirRecordsetFX("SELECT 1").RecordCount(), 1);
  });
  ASSERT_TRUE(falha);
  EXPECT_EQ(falha->numero(), engine::kCodeInterrupted) << falha->descricao();
  if (!onServer()) {
    EXPECT_EQ(falha->descricao(), "A consulta foi interrompida: o programa está encerrando.");
  }
}

TEST_F(Connection, UnknownRecordsetKindIsRefused) {
  // The statement is valid, so the refusal comes from the kind 3 alone.
  EXPECT_EQ(refusalOf([&] { fx_.AbrirRecordsetFX("SELECT 1", 3); }).numero(), 3001);
}

TEST(Schema, InitRefusesAnExistingLedgerAndEnforcesWidths) {
  TempDir dir;
  const std::string path = dir.ledger("x.db");
  createLedger(path);
  engine::OpenOptions o;
  o.path = path;
  o.create = true;
  EXPECT_THROW(engine::open(o), FluxoraError);
  o.create = false;
  auto db = engine::open(o);
  try {
    // SQLite does not enforce declared text lengths by itself, so a 32-character code is refused
    // only if the schema has a constraint for it.
    db->execute(engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('" +
                            std::string(32, '9') + "', 'x')"));
    // Reached only if the insert was accepted.
    FAIL();
  } catch (const FluxoraError& e) {
    EXPECT_EQ(e.numero(), engine::kCodeConstraint);
  }
  EXPECT_EQ(db->query(engine::Sql("SELECT Serial FROM Serial")).rows.size(), 1u);
}

}  // namespace
}  // namespace fluxora::testing
