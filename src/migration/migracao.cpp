#include "migration/migracao.h"

#include <sodium.h>
#include <strings.h>

#include <cstdio>
#include <vector>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "frame/transaction.h"
#include "ledger/verificacao.h"
#include "model/schema.h"

namespace fluxora::migration {

namespace {

using engine::Sql;

constexpr int32_t kRecusa = 5;

// The ledger's tables in the order they are copied, each with the columns that order its rows.
// The tables of a feature newer than the ledger itself (the bank reconciliation's) are optional:
// a ledger from before them has none, and they count only when they hold rows, so that such a
// ledger and one made since that never used the feature hold the same content.
struct Tabela {
  const char* nome;
  const char* ordem;
  bool opcional = false;
};
constexpr Tabela kTabelas[] = {
    {"Usuarios", "Id"},
    {"Contas", "Id"},
    {"TiposMovimentacoes", "Id"},
    {"CentrosDeCusto", "Id"},
    {"ParceirosComerciais", "Id"},
    {"Lancamentos", "Id"},
    {"HistoricosDeLancamentos", "IdHistorico"},
    {"Serial", "Serial"},
    {"Transferencias", "SerialSai, SerialEntra"},
    {"ExtratosImportados", "Id", true},
    {"LinhasDeExtrato", "Id", true},
    {"ConciliacoesDeExtrato", "Id", true},
    {"ContasDoExtrato", "CodConta", true},
};

Sql todasAsLinhas(const Tabela& t) {
  return Sql(std::string("SELECT * FROM ") + t.nome + " ORDER BY " + t.ordem);
}

// One read state of a database for the scope.
class Instantaneo {
 public:
  explicit Instantaneo(engine::Connection& db) : db_(db) { db.beginSnapshot(); }
  ~Instantaneo() { db_.endSnapshot(); }
  Instantaneo(const Instantaneo&) = delete;
  Instantaneo& operator=(const Instantaneo&) = delete;

 private:
  engine::Connection& db_;
};

class Digest {
 public:
  Digest() {
    if (sodium_init() < 0) throw FluxoraError(51, "Falha ao iniciar a biblioteca criptográfica.");
    crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES);
  }
  void add(char kind, const std::string& s) {
    const std::string framed = std::string(1, '\0') + kind + std::to_string(s.size()) + ":" + s;
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(framed.data()),
                              framed.size());
  }
  void add(const engine::Value& v) {
    if (engine::isNull(v)) {
      add('N', "");
    } else if (auto i = std::get_if<int64_t>(&v)) {
      add('I', std::to_string(*i));
    } else if (auto b = std::get_if<bool>(&v)) {
      add('I', *b ? "1" : "0");
    } else if (auto d = std::get_if<double>(&v)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", *d);
      add('R', buf);
    } else {
      add('T', std::get<std::string>(v));
    }
  }
  std::string hex() {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&state_, out, sizeof out);
    char text[2 * crypto_generichash_BYTES + 1];
    sodium_bin2hex(text, sizeof text, out, sizeof out);
    return text;
  }

 private:
  crypto_generichash_state state_;
};

int64_t contar(engine::Connection& db, const char* tabela) {
  auto cur = db.open(Sql(std::string("SELECT count(*) FROM ") + tabela));
  cur->next();
  return cur->integer(0);
}

// False for an optional table the ledger does not have.
bool presente(engine::Connection& db, const Tabela& t) {
  return !t.opcional || schema::existeTabela(db, t.nome);
}

// Whether the table takes part in the copy and the digest: every table the ledger must have,
// an optional one when it holds rows.
bool contaNoConteudo(engine::Connection& db, const Tabela& t) {
  return !t.opcional || (presente(db, t) && contar(db, t.nome) > 0);
}

// A ledger made by init and still empty: Serial's one row at 0, no row in any other table.
void exigirDestinoVazio(engine::Connection& destino) {
  for (const Tabela& t : kTabelas) {
    if (!presente(destino, t)) continue;
    if (std::string(t.nome) == "Serial") {
      auto cur = destino.open(Sql("SELECT count(*), coalesce(max(Serial), 0) FROM Serial"));
      cur->next();
      if (cur->integer(0) == 1 && cur->integer(1) == 0) continue;
    } else if (contar(destino, t.nome) == 0) {
      continue;
    }
    throw FluxoraError(kRecusa, std::string("O destino não está vazio (tabela ") + t.nome +
                                    "): a migração grava só num razão recém-criado por init.");
  }
}

// The declared types of the destination's columns, by the name in lower case.
std::vector<std::pair<std::string, std::string>> colunasDoDestino(engine::Connection& destino,
                                                                  const Tabela& t) {
  auto cur = destino.open(Sql(std::string("SELECT * FROM ") + t.nome + " WHERE 1 = 0"));
  std::vector<std::pair<std::string, std::string>> cols;
  for (int i = 0; i < cur->columnCount(); ++i) {
    const engine::Column c = cur->column(i);
    cols.emplace_back(text::lowerAscii(c.name), c.declType);
  }
  return cols;
}

// Copies the rows of one table, many rows per INSERT. A flag goes as a flag where the
// destination declares one, whatever integer form the source keeps it in.
int64_t copiarTabela(engine::Connection& origem, engine::Connection& destino, const Tabela& t,
                     int64_t total, const Progresso& progresso) {
  const auto destCols = colunasDoDestino(destino, t);
  auto cur = origem.open(todasAsLinhas(t));
  const int n = cur->columnCount();
  std::vector<bool> flag(static_cast<size_t>(n), false);
  std::string lista;
  for (int i = 0; i < n; ++i) {
    const std::string nome = cur->column(i).name;
    const std::string lower = text::lowerAscii(nome);
    bool found = false;
    for (const auto& [c, decl] : destCols) {
      if (c != lower) continue;
      found = true;
      flag[static_cast<size_t>(i)] = strcasecmp(decl.c_str(), "BOOLEAN") == 0;
    }
    if (!found)
      throw FluxoraError(kRecusa, std::string("A coluna ") + t.nome + "." + nome +
                                      " da origem não existe no destino.");
    lista += (i ? ", " : "") + nome;
  }
  const int porInsert = std::max(1, 900 / std::max(1, n));
  int64_t copiadas = 0;
  auto gravar = [&](std::vector<std::vector<engine::Value>>& linhas) {
    if (linhas.empty()) return;
    Sql sql(std::string("INSERT INTO ") + t.nome + " (" + lista + ") VALUES ");
    for (size_t r = 0; r < linhas.size(); ++r) {
      sql << (r ? ", (" : "(");
      for (int i = 0; i < n; ++i) {
        if (i) sql << ", ";
        sql.bind(std::move(linhas[r][static_cast<size_t>(i)]));
      }
      sql << ")";
    }
    destino.execute(sql);
    copiadas += static_cast<int64_t>(linhas.size());
    linhas.clear();
    if (progresso) progresso(t.nome, copiadas, total);
  };
  std::vector<std::vector<engine::Value>> linhas;
  while (cur->next()) {
    std::vector<engine::Value> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      engine::Value v = cur->value(i);
      if (flag[static_cast<size_t>(i)])
        if (auto p = std::get_if<int64_t>(&v)) v = *p != 0;
      row.push_back(std::move(v));
    }
    linhas.push_back(std::move(row));
    if (static_cast<int>(linhas.size()) == porInsert) gravar(linhas);
  }
  gravar(linhas);
  if (progresso && copiadas == 0) progresso(t.nome, 0, total);
  return copiadas;
}

}  // namespace

std::string digestDoConteudo(engine::Connection& db) {
  const Instantaneo leitura(db);
  Digest d;
  for (const Tabela& t : kTabelas) {
    if (!contaNoConteudo(db, t)) continue;
    d.add('t', text::lowerAscii(t.nome));
    auto cur = db.open(todasAsLinhas(t));
    for (int i = 0; i < cur->columnCount(); ++i) d.add('c', text::lowerAscii(cur->column(i).name));
    while (cur->next())
      for (int i = 0; i < cur->columnCount(); ++i) d.add(cur->value(i));
  }
  return d.hex();
}

ResultadoMigracao migrarRazao(engine::Connection& origem, engine::Connection& destino,
                              const Progresso& progresso) {
  ResultadoMigracao r;
  const Instantaneo leitura(origem);
  CDaoTrans trans(destino);
  trans.BegTrans();
  exigirDestinoVazio(destino);
  destino.execute(Sql("DELETE FROM Serial"));
  for (const Tabela& t : kTabelas) {
    if (!contaNoConteudo(origem, t)) continue;
    const int64_t n = copiarTabela(origem, destino, t, contar(origem, t.nome), progresso);
    r.linhas += n;
    if (std::string(t.nome) == "Lancamentos") r.lancamentos = n;
  }
  const ledger::ResultadoVerificacao v = ledger::verificarSaldos(destino, 1);
  if (v.linhasDivergentes > 0)
    throw FluxoraError(kRecusa, "A verificação do destino encontrou " +
                                    std::to_string(v.linhasDivergentes) +
                                    " lançamentos com saldos divergentes (confira a origem com "
                                    "verificar); nada foi gravado.");
  r.digest = digestDoConteudo(origem);
  const std::string copiado = digestDoConteudo(destino);
  if (copiado != r.digest)
    throw FluxoraError(kRecusa, "O conteúdo gravado no destino (digest " + copiado +
                                    ") difere do da origem (" + r.digest + "); nada foi gravado.");
  trans.ComTrans();
  return r;
}

}  // namespace fluxora::migration
