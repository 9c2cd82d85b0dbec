#include "model/schema.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/password.h"
#include "frame/text.h"
#include "frame/transaction.h"

namespace fluxora::schema {

namespace {

// How one engine writes the column forms of the ledger. The file: SQLite types with CHECKs, texts
// compared without regard to case by NOCASE. The server: exact types (a currency domain of
// hundredths in a BIGINT, BOOLEAN, DATE, TIMESTAMP), texts as citext in byte order ("C"), which
// in a database of LC_CTYPE C compares exactly as NOCASE does.
struct Dialeto {
  bool servidor;

  // An amount or balance in hundredths that still fits the four-decimal amount type; a sum that
  // would leave it (or turn into a real number) is refused by the engine instead of wrapping.
  std::string money(const std::string& col, const std::string& extra = "NOT NULL") const {
    if (servidor) return col + " currency" + (extra.empty() ? "" : " " + extra);
    return col + " CURRENCY " + extra + " CHECK (" + col + " IS NULL OR (typeof(" + col +
           ") = 'integer' AND " + col + " BETWEEN -92233720368547758 AND 92233720368547758))";
  }
  std::string text(const std::string& col, int width, const std::string& extra = "") const {
    const char* type = servidor ? " citext COLLATE \"C\" " : " TEXT COLLATE NOCASE ";
    return col + type + extra + " CHECK (length(" + col + ") <= " + std::to_string(width) + ")";
  }
  std::string flag(const std::string& col) const {
    return col + (servidor ? " boolean NOT NULL DEFAULT false" : " BOOLEAN NOT NULL DEFAULT 0");
  }
  std::string optionalFlag(const std::string& col) const {
    return col + (servidor ? " boolean DEFAULT false" : " BOOLEAN DEFAULT 0");
  }
  std::string key(const std::string& col, const std::string& check = "") const {
    return col + (servidor ? " integer PRIMARY KEY" : " INTEGER PRIMARY KEY") + check;
  }
  std::string integer(const std::string& col, const std::string& extra = "") const {
    return col + (servidor ? " integer" : " INTEGER") + extra;
  }
  std::string date(const std::string& col) const { return col + (servidor ? " date" : " DATE"); }
  std::string dateTime(const std::string& col) const {
    return col + (servidor ? " timestamp(0)" : " DATETIME");
  }
  // The condition that a flag is not set, as an index's predicate takes it.
  std::string notSet(const std::string& col) const {
    return servidor ? "NOT " + col : col + " = 0";
  }
  std::string byte(const std::string& col, const std::string& extra) const {
    return col + (servidor ? " smallint" : " INTEGER") + extra + " CHECK (" + col +
           " BETWEEN 0 AND 255)";
  }
};

// The statements that make the ledger's tables, each ended by ";\n".
class Ddl {
 public:
  Ddl() = default;

  // CREATE TABLE with the column definitions, each beginning with its column's name.
  void table(const std::string& name, std::initializer_list<std::string> columns) {
    out_ += "CREATE TABLE " + name + " (";
    bool first = true;
    for (const std::string& c : columns) {
      out_ += (first ? "" : ", ") + c;
      first = false;
      spellings_.push_back(name + "." + c.substr(0, c.find(' ')));
    }
    out_ += ");\n";
  }
  void statement(const std::string& s) { out_ += s + ";\n"; }
  // Statements made elsewhere, already ended by ";\n".
  void statements(const std::string& text) { out_ += text; }

  // The server keeps each column's spelling as its comment (it folds unquoted names to lower
  // case) and numbers a row inserted without its key as the file does: the greatest key plus 1.
  std::string serverExtras(std::initializer_list<std::pair<const char*, const char*>> keys) {
    std::string s;
    for (const std::string& c : spellings_)
      s += "COMMENT ON COLUMN " + c + " IS '" + c.substr(c.find('.') + 1) + "';\n";
    for (const auto& [table, col] : keys) {
      const std::string fn = std::string("numerar_") + table;
      s += "CREATE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW." +
           col + " IS NULL THEN NEW." + col + " := coalesce((SELECT max(" + col + ") FROM " +
           table + "), 0) + 1; END IF; RETURN NEW; END $$;\n";
      s += "CREATE TRIGGER " + fn + " BEFORE INSERT ON " + table +
           " FOR EACH ROW EXECUTE FUNCTION " + fn + "();\n";
    }
    return s;
  }
  const std::string& text() const { return out_; }

 private:
  std::string out_;
  std::vector<std::string> spellings_;
};

// Before the tables, on the server: citext, the currency domain with the range of the amount
// type, and comparisons of flags with the integers 0 and 1 the file stores, so that statements
// and hosts' queries written for the file read flags the same way.
const char* const kPreludioServidor =
    "CREATE EXTENSION IF NOT EXISTS citext;\n"
    "CREATE DOMAIN currency AS bigint CHECK (VALUE BETWEEN -92233720368547758 AND "
    "92233720368547758);\n"
    "CREATE FUNCTION flag_igual_inteiro(boolean, integer) RETURNS boolean LANGUAGE sql IMMUTABLE "
    "AS 'SELECT $1::integer = $2';\n"
    "CREATE FUNCTION flag_diferente_inteiro(boolean, integer) RETURNS boolean LANGUAGE sql "
    "IMMUTABLE AS 'SELECT $1::integer <> $2';\n"
    "CREATE OPERATOR = (LEFTARG = boolean, RIGHTARG = integer, FUNCTION = flag_igual_inteiro, "
    "NEGATOR = <>);\n"
    "CREATE OPERATOR <> (LEFTARG = boolean, RIGHTARG = integer, FUNCTION = "
    "flag_diferente_inteiro, NEGATOR = =);\n";

// The bank reconciliation's tables: the statements imported, their lines, which entries each
// line settled, and the bank account each ledger account's statements come from. Each table is
// its own Ddl, so that a ledger made before them gets the ones it lacks.
struct TabelaDaConciliacao {
  const char* nome;
  const char* chave;  // the key the server numbers as the file does; nullptr for none
  void (*declarar)(const Dialeto& d, Ddl& s);
};

void declararExtratos(const Dialeto& d, Ddl& s) {
  s.table("ExtratosImportados",
          {d.key("Id"), d.text("CodConta", kCodeWidth, "NOT NULL"),
           d.text("Arquivo", 255, "NOT NULL"), d.text("Formato", 3, "NOT NULL"),
           d.text("Digest", 64, "NOT NULL"), d.text("ContaBancaria", 64), d.date("DataInicio"),
           d.date("DataFim"), d.money("SaldoExtrato", ""), d.date("DataSaldo"),
           d.integer("LinhasNovas", " NOT NULL"), d.integer("LinhasRepetidas", " NOT NULL"),
           d.integer("IdUsuario"), d.text("DesUsuario", 50), d.dateTime("DataHora")});
  s.statement("CREATE INDEX ExtratosConta ON ExtratosImportados (CodConta, DataSaldo)");
}

void declararLinhas(const Dialeto& d, Ddl& s) {
  s.table(
      "LinhasDeExtrato",
      {d.key("Id"), d.integer("IdExtrato", " NOT NULL"), d.text("CodConta", kCodeWidth, "NOT NULL"),
       d.text("IdBanco", 255), d.text("IdBancoDoArquivo", 255), d.date("Data") + " NOT NULL",
       d.money("Valor"), d.text("Descricao", 400, "NOT NULL"), d.text("Memo", 400),
       d.text("Documento", 32), d.text("Referencia", 32), d.text("Impressao", 64, "NOT NULL"),
       d.text("Situacao", 1, "NOT NULL DEFAULT 'P'"),
       d.integer("IdConcorrencia", " NOT NULL DEFAULT 0"), d.integer("IdUsuario"),
       d.dateTime("DataHora")});
  // A bank's id names one line of an account; lines without one are told apart by content.
  s.statement("CREATE UNIQUE INDEX LinhasDeExtratoIdBanco ON LinhasDeExtrato (CodConta, IdBanco)");
  s.statement("CREATE INDEX LinhasDeExtratoImpressao ON LinhasDeExtrato (CodConta, Impressao)");
  s.statement("CREATE INDEX LinhasDeExtratoData ON LinhasDeExtrato (CodConta, Data)");
}

void declararConciliacoes(const Dialeto& d, Ddl& s) {
  s.table("ConciliacoesDeExtrato",
          {d.key("Id"), d.integer("IdLinha", " NOT NULL"), d.integer("IdLancamento", " NOT NULL"),
           d.text("Papel", 1, "NOT NULL"), d.money("Valor"), d.integer("IdRestante"),
           d.integer("IdUsuario"), d.dateTime("DataHora")});
  // An entry is settled by one line at most.
  s.statement("CREATE UNIQUE INDEX ConciliacoesLancamento ON ConciliacoesDeExtrato (IdLancamento)");
  s.statement("CREATE INDEX ConciliacoesLinha ON ConciliacoesDeExtrato (IdLinha)");
}

void declararContasDoExtrato(const Dialeto& d, Ddl& s) {
  s.table("ContasDoExtrato",
          {d.text("CodConta", kCodeWidth, "NOT NULL"), d.text("ContaBancaria", 64, "NOT NULL"),
           d.integer("IdUsuario"), d.dateTime("DataHora")});
  s.statement("CREATE UNIQUE INDEX ContasDoExtratoConta ON ContasDoExtrato (CodConta)");
}

const TabelaDaConciliacao kTabelasDaConciliacao[] = {
    {"ExtratosImportados", "Id", declararExtratos},
    {"LinhasDeExtrato", "Id", declararLinhas},
    {"ConciliacoesDeExtrato", "Id", declararConciliacoes},
    {"ContasDoExtrato", nullptr, declararContasDoExtrato},
};

// The statements that make one reconciliation table on an engine, with the server's extras.
std::string ddlDaTabela(const Dialeto& d, const TabelaDaConciliacao& t) {
  Ddl s;
  t.declarar(d, s);
  if (!d.servidor) return s.text();
  if (!t.chave) return s.text() + s.serverExtras({});
  return s.text() + s.serverExtras({{t.nome, t.chave}});
}

std::string ddl(const Dialeto& d) {
  Ddl s;
  s.table("Usuarios", {d.key("Id"), d.text("IdLogin", 50, "NOT NULL"), d.text("Senha", 255),
                       d.optionalFlag("Inativo"), d.text("DesUsuario", 50)});
  // A login names one user: unique without regard to case, as logins are compared.
  s.statement("CREATE UNIQUE INDEX UsuariosLogin ON Usuarios (IdLogin)");
  s.table("Contas", {d.key("Id"), d.text("Codigo", kCodeWidth, "NOT NULL"), d.text("DesConta", 50),
                     d.flag("Inativa"), d.flag("Excluida")});
  s.table("TiposMovimentacoes",
          {d.key("Id"), d.text("Codigo", kCodeWidth, "NOT NULL"), d.text("DesMovimentacao", 50),
           d.integer("Tipo"), d.flag("Inativo"), d.flag("Excluido")});
  s.table("CentrosDeCusto",
          {d.key("Id"), d.text("Codigo", kCodeWidth, "NOT NULL"), d.text("DesCentroDeCusto", 50),
           d.flag("Inativo"), d.flag("Excluido")});
  // At most one row of a code that is not removed, so that the gated writes find one usable
  // row; the host keeps removed rows, and may create a removed code again.
  s.statement("CREATE UNIQUE INDEX ContasCodigo ON Contas (Codigo) WHERE " + d.notSet("Excluida"));
  s.statement("CREATE UNIQUE INDEX TiposMovimentacoesCodigo ON TiposMovimentacoes (Codigo) WHERE " +
              d.notSet("Excluido"));
  s.statement("CREATE UNIQUE INDEX CentrosDeCustoCodigo ON CentrosDeCusto (Codigo) WHERE " +
              d.notSet("Excluido"));
  s.table("ParceirosComerciais",
          {d.key("Id"), d.text("Nome", 50), d.text("Filial", 50), d.flag("Inativo")});

  s.table(
      "Lancamentos",
      {d.key("Id", " CHECK (Id BETWEEN 1 AND 999999999)"),
       d.text("CodConta", kCodeWidth, "NOT NULL"), d.text("CodRecDesp", kCodeWidth, "NOT NULL"),
       d.text("CodCentroCusto", kCodeWidth), d.integer("IdParceiroComl"),
       d.text("Documento", kDocumentWidth), d.money("Valor"), d.money("ValorPago", "DEFAULT 0"),
       d.date("Data"), d.date("DataReferencia"), d.date("DataVencimento"),
       d.text("Historico", kHistoryWidth, "NOT NULL"), d.flag("Estorno"), d.flag("Estornado"),
       // The ordering key holds digits only: the server compares it in byte order.
       d.servidor ? "DataId varchar(17) COLLATE \"C\" NOT NULL UNIQUE CHECK (length(DataId) = 17)"
                  : "DataId TEXT COLLATE NOCASE NOT NULL UNIQUE CHECK (length(DataId) = 17)",
       d.money("SaldoConta"), d.money("SaldoRecDesp"),
       d.money("SaldoCentroCusto", "NOT NULL DEFAULT 0"),
       d.money("SaldoParceiroComl", "NOT NULL DEFAULT 0"), d.money("SaldoGlobal"),
       d.integer("IdUsuario"), d.text("Realizado", 1, "NOT NULL DEFAULT '?'"),
       d.byte("Transferencia", " NOT NULL DEFAULT 0"),
       d.integer("IdConcorrencia", " NOT NULL DEFAULT 0")});
  // The ordering key is the unique index above; the balance look-ups go by code and key.
  s.statement("CREATE INDEX LancamentosConta ON Lancamentos (CodConta, DataId)");
  s.statement("CREATE INDEX LancamentosRecDesp ON Lancamentos (CodRecDesp, DataId)");
  s.statement("CREATE INDEX LancamentosCentro ON Lancamentos (CodCentroCusto, DataId)");
  s.statement("CREATE INDEX LancamentosParceiro ON Lancamentos (IdParceiroComl, DataId)");

  s.table("HistoricosDeLancamentos", {d.key("IdHistorico"),
                                      d.integer("IdUsuario"),
                                      d.text("DesUsuario", 50),
                                      d.dateTime("DataHora"),
                                      d.integer("IdAcao"),
                                      d.integer("Id"),
                                      d.text("CodConta", kCodeWidth),
                                      d.text("DesConta", 50),
                                      d.text("CodRecDesp", kCodeWidth),
                                      d.text("DesMovimentacao", 50),
                                      d.text("CodCentroCusto", kCodeWidth),
                                      d.text("DesCentroDeCusto", 50),
                                      d.integer("IdParceiroComl"),
                                      d.text("NomeParceiro", 50),
                                      d.text("Filial", 50),
                                      d.text("Documento", kDocumentWidth),
                                      d.money("Valor", ""),
                                      d.money("ValorPago", "DEFAULT 0"),
                                      d.date("Data"),
                                      d.date("DataReferencia"),
                                      d.date("DataVencimento"),
                                      d.text("Historico", kHistoryWidth),
                                      d.optionalFlag("Estorno"),
                                      d.text("DataId", 17),
                                      d.money("SaldoConta", ""),
                                      d.money("SaldoRecDesp", ""),
                                      d.money("SaldoCentroCusto", "DEFAULT 0"),
                                      d.money("SaldoParceiroComl", "DEFAULT 0"),
                                      d.money("SaldoGlobal", ""),
                                      d.optionalFlag("Estornado"),
                                      d.text("Realizado", 1, "DEFAULT '?'"),
                                      d.integer("Transferencia", " DEFAULT 0")});
  s.statement("CREATE INDEX HistoricosId ON HistoricosDeLancamentos (Id)");

  s.table("Serial", {d.integer("Serial", " NOT NULL")});
  s.statement("INSERT INTO Serial (Serial) VALUES (0)");
  s.table("Transferencias",
          {d.integer("SerialSai", " NOT NULL"), d.integer("SerialEntra", " NOT NULL")});
  s.statement("CREATE INDEX TransferenciasSai ON Transferencias (SerialSai)");
  s.statement("CREATE INDEX TransferenciasEntra ON Transferencias (SerialEntra)");
  std::string conciliacao;
  for (const TabelaDaConciliacao& t : kTabelasDaConciliacao) conciliacao += ddlDaTabela(d, t);
  if (!d.servidor) {
    s.statements(conciliacao);
    s.statement("PRAGMA user_version = 1");
    return s.text();
  }
  // Every operation rewrites the balances of the rows after its entry: with half of each page
  // free, the server keeps a rewritten row on its page and leaves the indexes alone (a HOT
  // update), some ten times faster than moving it.
  s.statement("ALTER TABLE Lancamentos SET (fillfactor = 50)");
  return kPreludioServidor + s.text() +
         s.serverExtras({{"Usuarios", "Id"},
                         {"Contas", "Id"},
                         {"TiposMovimentacoes", "Id"},
                         {"CentrosDeCusto", "Id"},
                         {"ParceirosComerciais", "Id"},
                         {"HistoricosDeLancamentos", "IdHistorico"}}) +
         conciliacao;
}

// The server role hosts' queries run under reads the `tables` (a list separated by ", "), when
// it exists, and, with `usuarios`, every column of the users' table but the password hashes.
void grantReading(engine::Connection& db, const std::string& role, const std::string& tables,
                  bool usuarios) {
  engine::Sql exists("SELECT count(*) FROM pg_roles WHERE rolname = ");
  exists.bind(role);
  auto cur = db.open(exists);
  if (!cur->next() || cur->integer(0) == 0) return;
  std::string quoted = "\"";
  for (char c : role) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  db.execute(engine::Sql("GRANT SELECT ON " + tables + " TO " + quoted));
  if (usuarios)
    db.execute(
        engine::Sql("GRANT SELECT (Id, IdLogin, Inativo, DesUsuario) ON Usuarios TO " + quoted));
}

std::string tabelasDaConciliacao() {
  std::string s;
  for (const TabelaDaConciliacao& t : kTabelasDaConciliacao) s += std::string(", ") + t.nome;
  return s;
}

// The names of the ledger's tables, in lower case.
std::vector<std::string> tabelasExistentes(engine::Connection& db) {
  const bool arquivo = db.kind() == engine::Connection::Kind::File;
  engine::Sql sql(arquivo ? "SELECT lower(name) FROM sqlite_master WHERE type = 'table'"
                          : "SELECT tablename::text FROM pg_tables WHERE schemaname = "
                            "current_schema()");
  std::vector<std::string> existentes;
  for (auto cur = db.open(sql); cur->next();) existentes.push_back(cur->text(0));
  return existentes;
}

bool entre(const std::vector<std::string>& existentes, const std::string& tabela) {
  return std::find(existentes.begin(), existentes.end(), text::lowerAscii(tabela)) !=
         existentes.end();
}

// Which of the reconciliation's tables the ledger lacks.
std::vector<const TabelaDaConciliacao*> tabelasQueFaltam(engine::Connection& db) {
  const std::vector<std::string> existentes = tabelasExistentes(db);
  std::vector<const TabelaDaConciliacao*> faltam;
  for (const TabelaDaConciliacao& t : kTabelasDaConciliacao)
    if (!entre(existentes, t.nome)) faltam.push_back(&t);
  return faltam;
}

void executarDdl(engine::Connection& db, const std::string& all) {
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find(";\n", start);
    db.execute(engine::Sql(all.substr(start, end - start)));
    start = end + 2;
  }
}

}  // namespace

std::string ddlText(engine::Connection::Kind kind) {
  return ddl(Dialeto{kind == engine::Connection::Kind::Server});
}

void create(engine::Connection& db, const std::string& readRole) {
  CDaoTrans trans(db);
  trans.BegTrans();
  executarDdl(db, ddlText(db.kind()));
  if (db.kind() == engine::Connection::Kind::Server)
    grantReading(db, readRole,
                 "Contas, TiposMovimentacoes, CentrosDeCusto, ParceirosComerciais, Lancamentos, "
                 "HistoricosDeLancamentos, Serial, Transferencias" +
                     tabelasDaConciliacao(),
                 /*usuarios=*/true);
  trans.ComTrans();
}

bool existeTabela(engine::Connection& db, const std::string& tabela) {
  return entre(tabelasExistentes(db), tabela);
}

void atualizar(engine::Connection& db, const std::string& readRole) {
  if (tabelasQueFaltam(db).empty()) return;
  CDaoTrans trans(db);
  trans.BegTrans();
  // Looked at again as the ledger's writer: another workstation may have added them meanwhile.
  const Dialeto d{db.kind() == engine::Connection::Kind::Server};
  std::string feitas;
  for (const TabelaDaConciliacao* t : tabelasQueFaltam(db)) {
    executarDdl(db, ddlDaTabela(d, *t));
    feitas += (feitas.empty() ? "" : ", ") + std::string(t->nome);
  }
  if (d.servidor && !feitas.empty()) grantReading(db, readRole, feitas, /*usuarios=*/false);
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

void addUser(engine::Connection& db, int32_t id, const std::string& login,
             const std::string& password, const std::string& name) {
  db.execute(engine::Sql("INSERT INTO Usuarios (Id, IdLogin, Senha, Inativo, DesUsuario) VALUES ")
                 .values({int64_t{id}, login, password::hash(password), false, name}));
}

}  // namespace fluxora::schema
