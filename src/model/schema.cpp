/*
 * Sets up an SQLite database: tables, indexes, optional sample master data and users. The
 * definitions are produced as one long text, which is cut at its statement ends and run inside a
 * single transaction. Much of the ledger's protection sits in these definitions, as ranges, widths
 * and uniqueness that the engine enforces on each write. The tables must exist before sample data
 * or users are added.
 */
#include "model/schema.h"

#include <string>

#include "frame/password.h"
#include "frame/transaction.h"

namespace fluxora::schema {

namespace {

// An amount or balance in hundredths that still fits the four-decimal amount type; a sum that
// would leave it (or turn into a real number) is refused by the engine instead of wrapping.
std::string money(const std::string& col, const std::string& extra = "NOT NULL") {
  // The bound is the largest int64 divided by 100: 92233720368547758 hundredths times 100 is
  // 9223372036854775800, which still fits, and one hundredth more would not. The type test is
  // needed because SQLite turns an overflowing integer sum into a real. Null passes the CHECK, so
  // NOT NULL in `extra` is what forbids it.
  return col + " CURRENCY " + extra + " CHECK (" + col + " IS NULL OR (typeof(" + col +
         ") = 'integer' AND " + col + " BETWEEN -92233720368547758 AND 92233720368547758))";
}

// SQLite's length() counts characters, not bytes, so "ITAÚ" measures 4. A null passes the CHECK
// unless `extra` says NOT NULL. NOCASE folds ASCII letters only: "Caixa" equals "CAIXA", but "ú"
// and "Ú" differ.
std::string text(const std::string& col, int width, const std::string& extra = "") {
  return col + " TEXT COLLATE NOCASE " + extra + " CHECK (length(" + col +
         ") <= " + std::to_string(width) + ")";
}

// NOT NULL keeps conditions such as Inativo = 0 two-valued; a null flag would match neither 0 nor
// 1.
std::string flag(const std::string& col) {
  return col + " BOOLEAN NOT NULL DEFAULT 0";
}

// Each statement must end in a semicolon and a line break, and may not contain that pair inside,
// because create() cuts the text there. A table has to come before its indexes.
std::string ddl() {
  std::string s;
  s += "CREATE TABLE Usuarios (Id INTEGER PRIMARY KEY, " + text("IdLogin", 50, "NOT NULL") + ", " +
       text("Senha", 255) + ", Inativo BOOLEAN DEFAULT 0, " + text("DesUsuario", 50) + ");\n";
  // A login names one user: unique without regard to case, as logins are compared.
  s += "CREATE UNIQUE INDEX UsuariosLogin ON Usuarios (IdLogin);\n";
  s += "CREATE TABLE Contas (Id INTEGER PRIMARY KEY, " + text("Codigo", kCodeWidth, "NOT NULL") +
       ", " + text("DesConta", 50) + ", " + flag("Inativa") + ", " + flag("Excluida") + ");\n";
  // Tipo may be null, which the sample data uses for types that take both directions.
  s += "CREATE TABLE TiposMovimentacoes (Id INTEGER PRIMARY KEY, " +
       text("Codigo", kCodeWidth, "NOT NULL") + ", " + text("DesMovimentacao", 50) +
       ", Tipo INTEGER, " + flag("Inativo") + ", " + flag("Excluido") + ");\n";
  s += "CREATE TABLE CentrosDeCusto (Id INTEGER PRIMARY KEY, " +
       text("Codigo", kCodeWidth, "NOT NULL") + ", " + text("DesCentroDeCusto", 50) + ", " +
       flag("Inativo") + ", " + flag("Excluido") + ");\n";
  // At most one row of a code that is not removed, so that the gated writes find one usable
  // row; the host keeps removed rows, and may create a removed code again.
  s += "CREATE UNIQUE INDEX ContasCodigo ON Contas (Codigo) WHERE Excluida = 0;\n";
  s += "CREATE UNIQUE INDEX TiposMovimentacoesCodigo ON TiposMovimentacoes (Codigo) WHERE "
       "Excluido = 0;\n";
  s += "CREATE UNIQUE INDEX CentrosDeCustoCodigo ON CentrosDeCusto (Codigo) WHERE Excluido = 0;\n";
  // Partners are referred to by Id, not by a code, and can be made inactive but have no removed
  // flag.
  s += "CREATE TABLE ParceirosComerciais (Id INTEGER PRIMARY KEY, " + text("Nome", 50) + ", " +
       text("Filial", 50) + ", " + flag("Inativo") + ");\n";

  // ValorPago has a default but may be null, which is why loading an entry allows for null there.
  // Centre and partner balances are NOT NULL with default 0, so a row without that dimension still
  // holds a number, and verificarSaldos expects 0 in it. DataId sets the ledger's order and must
  // be unique, or the running balances would have no definite sequence.
  s += "CREATE TABLE Lancamentos (Id INTEGER PRIMARY KEY CHECK (Id BETWEEN 1 AND 999999999), " +
       text("CodConta", kCodeWidth, "NOT NULL") + ", " +
       text("CodRecDesp", kCodeWidth, "NOT NULL") + ", " + text("CodCentroCusto", kCodeWidth) +
       ", IdParceiroComl INTEGER, " + text("Documento", kDocumentWidth) + ", " + money("Valor") +
       ", " + money("ValorPago", "DEFAULT 0") +
       ", Data DATE, DataReferencia DATE, DataVencimento DATE, " +
       text("Historico", kHistoryWidth, "NOT NULL") + ", " + flag("Estorno") + ", " +
       flag("Estornado") +
       ", DataId TEXT COLLATE NOCASE NOT NULL UNIQUE CHECK (length(DataId) = 17), " +
       money("SaldoConta") + ", " + money("SaldoRecDesp") + ", " +
       money("SaldoCentroCusto", "NOT NULL DEFAULT 0") + ", " +
       money("SaldoParceiroComl", "NOT NULL DEFAULT 0") + ", " + money("SaldoGlobal") +
       ", IdUsuario INTEGER, " + text("Realizado", 1, "NOT NULL DEFAULT '?'") +
       ", Transferencia INTEGER NOT NULL DEFAULT 0 CHECK (Transferencia BETWEEN 0 AND 255)"
       ", IdConcorrencia INTEGER NOT NULL DEFAULT 0);\n";
  // The ordering key is the unique index above; the balance look-ups go by code and key.
  s += "CREATE INDEX LancamentosConta ON Lancamentos (CodConta, DataId);\n";
  // The code comes first and the key second, so the rows of one code lie together in ledger order
  // and its latest row before a given key is found with one seek.
  s += "CREATE INDEX LancamentosRecDesp ON Lancamentos (CodRecDesp, DataId);\n";
  s += "CREATE INDEX LancamentosCentro ON Lancamentos (CodCentroCusto, DataId);\n";
  s += "CREATE INDEX LancamentosParceiro ON Lancamentos (IdParceiroComl, DataId);\n";

  // Id is not unique here, since an entry gains a row with each change; IdHistorico is the key.
  // Columns are nullable or have defaults because the history forms fill different sets of them. A
  // column added as NOT NULL without a default would make the forms that omit it fail.
  s +=
      "CREATE TABLE HistoricosDeLancamentos (IdHistorico INTEGER PRIMARY KEY, IdUsuario INTEGER, " +
      text("DesUsuario", 50) + ", DataHora DATETIME, IdAcao INTEGER, Id INTEGER, " +
      text("CodConta", kCodeWidth) + ", " + text("DesConta", 50) + ", " +
      text("CodRecDesp", kCodeWidth) + ", " + text("DesMovimentacao", 50) + ", " +
      text("CodCentroCusto", kCodeWidth) + ", " + text("DesCentroDeCusto", 50) +
      ", IdParceiroComl INTEGER, " + text("NomeParceiro", 50) + ", " + text("Filial", 50) + ", " +
      text("Documento", kDocumentWidth) + ", " + money("Valor", "") + ", " +
      money("ValorPago", "DEFAULT 0") + ", Data DATE, DataReferencia DATE, DataVencimento DATE, " +
      text("Historico", kHistoryWidth) + ", Estorno BOOLEAN DEFAULT 0, " + text("DataId", 17) +
      ", " + money("SaldoConta", "") + ", " + money("SaldoRecDesp", "") + ", " +
      money("SaldoCentroCusto", "DEFAULT 0") + ", " + money("SaldoParceiroComl", "DEFAULT 0") +
      ", " + money("SaldoGlobal", "") + ", Estornado BOOLEAN DEFAULT 0, " +
      text("Realizado", 1, "DEFAULT '?'") + ", Transferencia INTEGER DEFAULT 0);\n";
  s += "CREATE INDEX HistoricosId ON HistoricosDeLancamentos (Id);\n";

  s += "CREATE TABLE Serial (Serial INTEGER NOT NULL);\n";
  // The row is created with the table because an UPDATE on an empty table would change nothing.
  s += "INSERT INTO Serial (Serial) VALUES (0);\n";
  // Indexed on both columns, so a pair can be found from either of its halves.
  s += "CREATE TABLE Transferencias (SerialSai INTEGER NOT NULL, SerialEntra INTEGER NOT NULL);\n";
  s += "CREATE INDEX TransferenciasSai ON Transferencias (SerialSai);\n";
  s += "CREATE INDEX TransferenciasEntra ON Transferencias (SerialEntra);\n";
  // SQLite keeps this number in the database header and changes it within the transaction, so it
  // takes effect together with the tables.
  s += "PRAGMA user_version = 1;\n";
  return s;
}

}  // namespace

// The statements have no IF NOT EXISTS, so running this on a database that already has the tables
// raises an error. The commit is reached only after the last statement has succeeded.
void create(engine::Connection& db) {
  const std::string all = ddl();
  size_t start = 0;
  CDaoTrans trans(db);
  trans.BegTrans();
  while (start < all.size()) {
    // Cuts "A;\nB;\n" into "A" at 0 and "B" at 3, then stops at 6, the size. The text must end
    // with the separator: otherwise find() gives npos, npos + 2 wraps round to 1, and the loop
    // would start again near the beginning.
    const size_t end = all.find(";\n", start);
    db.execute(engine::Sql(all.substr(start, end - start)));
    start = end + 2;
  }
  trans.ComTrans();
}

// Meant for tables without these codes: a second call is refused at the first account by the
// unique index on live codes.
void addSampleMasterData(engine::Connection& db) {
  struct Master {
    const char* code;
    const char* name;
  };
  // Levels are expressed by prefix alone: "1.0101" lies under "1.01" and "1", and an amount posted
  // to it counts in all three balances.
  static const Master kAccounts[] = {
      {"1", "DISPONIBILIDADES"},  {"1.01", "CAIXA"},   {"1.0101", "CAIXA MATRIZ"},
      {"1.0102", "CAIXA FILIAL"}, {"1.02", "BANCOS"},  {"1.0201", "BANCO DO BRASIL"},
      {"1.0202", "ITAÚ"},         {"2", "APLICAÇÕES"}, {"2.01", "CDB"},
  };
  struct Type {
    const char* code;
    const char* name;
    int tipo;  // 1 only incoming, 2 only outgoing, 0 both
  };
  static const Type kTypes[] = {
      {"001", "TRANSFERÊNCIA ENTRE CONTAS", 0},
      {"1", "RECEITAS", 1},
      {"1.01", "VENDAS", 1},
      {"1.02", "SERVIÇOS", 1},
      {"2", "DESPESAS", 2},
      {"2.01", "SALÁRIOS", 2},
      {"2.02", "ALUGUEL", 2},
      {"2.03", "IMPOSTOS", 2},
      {"3", "AJUSTES", 0},
  };
  static const Master kCentres[] = {
      {"01", "ADMINISTRATIVO"}, {"0101", "FINANCEIRO"}, {"0102", "RECURSOS HUMANOS"},
      {"02", "COMERCIAL"},      {"0201", "VENDAS SP"},
  };
  struct Partner {
    int id;
    const char* name;
    const char* branch;
  };
  static const Partner kPartners[] = {
      {1, "CLIENTE ALFA LTDA", "MATRIZ"},
      {2, "FORNECEDOR BETA S.A.", "CAMPINAS"},
      {3, "CLIENTE GAMA ME", "MATRIZ"},
  };
  CDaoTrans trans(db);
  trans.BegTrans();
  using engine::Sql;
  // The inactive and removed flags are left to their default 0, so the sample rows are usable at
  // once.
  for (const auto& a : kAccounts)
    db.execute(Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ").values({a.code, a.name}));
  for (const auto& t : kTypes) {
    // The 0 for both directions is stored as null; 1 and 2 are stored as they are.
    const engine::Value tipo = t.tipo == 0 ? engine::nullValue() : engine::Value(int64_t{t.tipo});
    db.execute(Sql("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao, Tipo) VALUES ")
                   .values({t.code, t.name, tipo}));
  }
  for (const auto& c : kCentres)
    db.execute(Sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES ")
                   .values({c.code, c.name}));
  for (const auto& p : kPartners)
    db.execute(Sql("INSERT INTO ParceirosComerciais (Id, Nome, Filial) VALUES ")
                   .values({int64_t{p.id}, p.name, p.branch}));
  trans.ComTrans();
}

// The table receives the result of password::hash, not the password itself. The insert fails if
// the id is taken or if the login differs from an existing one only in ASCII case.
void addUser(engine::Connection& db, int32_t id, const std::string& login,
             const std::string& password, const std::string& name) {
  db.execute(engine::Sql("INSERT INTO Usuarios (Id, IdLogin, Senha, Inativo, DesUsuario) VALUES ")
                 .values({int64_t{id}, login, password::hash(password), int64_t{0}, name}));
}

}  // namespace fluxora::schema
