/*
 * Builds, without running them, the INSERT ... SELECT statements that add rows to
 * HistoricosDeLancamentos, plus SQL conditions and joins on the master tables. Each history form
 * fills a row builder with column and value pairs, writes a FROM part whose aliases those values
 * refer to, and joins the two into one statement. Two forms take a new entry's values from the
 * operation and only the descriptions from the masters; the other two copy the stored entry row by
 * its Id. Because the values come through a SELECT, a FROM part that matches no row inserts
 * nothing and raises no error by itself, so the row count is what tells the caller.
 */
#include "model/historico.h"

#include "frame/convert.h"
#include "frame/session.h"
#include "model/schema.h"

namespace fluxora {

namespace {

using engine::Sql;

// A history row being put together column by column; a column never added takes the table's
// default. `from` holds the FROM/WHERE part the values are drawn from.
class HistoryRow {
 public:
  // The user comes from the calling thread's session and the time is taken here, when the
  // statement is built, not when it runs.
  explicit HistoryRow(historico::Acao acao) {
    const Session& s = threadSession();
    value("IdUsuario", int64_t{s.userId});
    value("DesUsuario", s.userName);
    value("DataHora", DataSQL(DateTime::now(), 1));
    value("IdAcao", int64_t{acao});
  }
  // The value travels as a bound parameter, so free text such as a user name needs no quoting; the
  // `expr` overloads put SQL text into the statement instead.
  HistoryRow& value(const char* column, engine::Value v) {
    next(column).bind(std::move(v));
    return *this;
  }
  HistoryRow& expr(const char* column, const Sql& e) {
    next(column).append(e);
    return *this;
  }
  HistoryRow& expr(const char* column, const char* e) {
    next(column) << e;
    return *this;
  }
  // Copies stored columns of the entry row (alias l) under their own names.
  HistoryRow& copied(std::initializer_list<const char*> columns) {
    for (const char* c : columns) next(c) << "l." << c;
    return *this;
  }
  // Adds `column` and returns where its value goes.
  Sql& next(const char* column) {
    // The name and value lists grow together here. The caller must append exactly one expression
    // to the returned Sql before the next column is added, or later values would land under the
    // wrong names.
    if (!columns_.empty()) {
      columns_ += ", ";
      values_ << ", ";
    }
    columns_ += column;
    return values_;
  }

  Sql build(const Sql& from) const {
    Sql sql("INSERT INTO HistoricosDeLancamentos (");
    sql << columns_ << ") SELECT ";
    // The values go in before the FROM part, so bound parameters keep the order in which their
    // places appear in the text.
    sql.append(values_) << " ";
    sql.append(from);
    sql.planOnce();
    return sql;
  }

 private:
  std::string columns_;
  Sql values_;
};

// A stored balance, plus an adjustment when there is one.
Sql adjusted(const char* column, int64_t cents) {
  // With 0 cents the result is just the column, such as l.SaldoConta; with 500 it is l.SaldoConta
  // plus a bound 500.
  Sql sql(std::string("l.") + column);
  if (cents != 0) {
    sql << " + ";
    sql.bind(cents);
  }
  return sql;
}

// A stored centre or partner balance, adjusted only on rows that have that dimension.
Sql adjustedIfPresent(const char* column, const char* presence, int64_t cents) {
  // For an adjustment of 500, a row whose `presence` column is NULL adds 0 and keeps its stored
  // balance, while a row with a code there adds 500.
  Sql sql(std::string("l.") + column);
  if (cents != 0) {
    sql << " + CASE WHEN l." << presence << " IS NULL THEN 0 ELSE ";
    sql.bind(cents) << " END";
  }
  return sql;
}

// The values a new entry (or transfer half) shares in both forms drawn from operation values;
// `historico` is the text as written to the entry's row.
void newEntryValues(HistoryRow& row, const CLancamento& e, const std::string& historico) {
  // The account's description is read through alias c, so the FROM part of every form that uses
  // this must give Contas that alias.
  row.value("Id", int64_t{e.Id()})
      .value("CodConta", e.CodConta())
      .value("Documento", textOrNull(e.Documento()))
      .value("Valor", amountValue(e.Valor()))
      .value("Data", dateValue(e.Data()))
      .value("DataReferencia", dateValue(e.DataReferencia()))
      .value("DataVencimento", dateValue(e.DataVencimento()))
      .value("Historico", historico)
      .value("DataId", e.DataId())
      .value("SaldoGlobal", amountValue(e.SaldoGlobal()))
      .value("SaldoConta", amountValue(e.SaldoConta()))
      .value("SaldoRecDesp", amountValue(e.SaldoRecDesp()))
      .expr("DesConta", "c.DesConta");
}

}  // namespace

namespace mestres {

// Gives a bare condition to embed in another statement, true only when every master named is
// usable. An empty centre or a partner of 0 adds no test, so an entry without them is not refused
// for it.
Sql utilizaveis(const std::string& conta, const std::string& recDesp, const std::string& centro,
                int32_t parceiro) {
  Sql sql = contaUtilizavel(conta);
  sql << " AND EXISTS (SELECT 1 FROM TiposMovimentacoes WHERE Codigo = ";
  sql.bind(recDesp) << " AND Inativo = 0 AND Excluido = 0)";
  if (!centro.empty()) {
    sql << " AND EXISTS (SELECT 1 FROM CentrosDeCusto WHERE Codigo = ";
    sql.bind(centro) << " AND Inativo = 0 AND Excluido = 0)";
  }
  if (parceiro != 0) {
    sql << " AND EXISTS (SELECT 1 FROM ParceirosComerciais WHERE Id = ";
    sql.bind(int64_t{parceiro}) << " AND Inativo = 0)";
  }
  return sql;
}

Sql contaUtilizavel(const std::string& conta) {
  Sql sql("EXISTS (SELECT 1 FROM Contas WHERE Codigo = ");
  sql.bind(conta) << " AND Inativa = 0 AND Excluida = 0)";
  return sql;
}

// The subquery yields at most one Id, so several masters sharing a code cannot multiply the
// history row. Non-deleted rows sort first, then the highest Id: with Ids 3 and 7 deleted and 5
// not, it picks 5; were 5 deleted too, it would pick 7. All arguments are pasted in as SQL text,
// `codigo` being a column expression, so they must never carry user input.
std::string juncaoDoCodigo(const char* tabela, const char* alias, const char* excluido,
                           const char* codigo) {
  return std::string(tabela) + " " + alias + " ON " + alias + ".Id = (SELECT Id FROM " + tabela +
         " WHERE Codigo = " + codigo + " ORDER BY " + excluido + ", Id DESC LIMIT 1)";
}

}  // namespace mestres

namespace historico {

Sql formaLancamento(const CLancamento& e) {
  const bool centro = !e.CodCentroCusto().empty();
  const bool parceiro = e.IdParceiroComl() != 0;
  HistoryRow row(kInclusao);
  newEntryValues(row, e, e.Historico());
  row.value("CodRecDesp", e.CodRecDesp())
      .expr("DesMovimentacao", "t.DesMovimentacao")
      .value("CodCentroCusto", textOrNull(e.CodCentroCusto()))
      .expr("DesCentroDeCusto", centro ? "cc.DesCentroDeCusto" : "NULL")
      .value("IdParceiroComl", idValue(e.IdParceiroComl()))
      .expr("NomeParceiro", parceiro ? "p.Nome" : "NULL")
      .expr("Filial", parceiro ? "p.Filial" : "NULL")
      .value("Realizado", "?");
  // These are inner joins that also filter on the flags: if the type, centre, partner or account
  // is inactive or deleted, the SELECT is empty and no history is written. The cc and p joins
  // appear only when the entry has that dimension, which is why the values above use a literal
  // NULL otherwise.
  Sql from("FROM Contas c JOIN TiposMovimentacoes t ON t.Codigo = ");
  from.bind(e.CodRecDesp()) << " AND t.Inativo = 0 AND t.Excluido = 0";
  if (centro) {
    from << " JOIN CentrosDeCusto cc ON cc.Codigo = ";
    from.bind(e.CodCentroCusto()) << " AND cc.Inativo = 0 AND cc.Excluido = 0";
  }
  if (parceiro) {
    from << " JOIN ParceirosComerciais p ON p.Id = ";
    from.bind(int64_t{e.IdParceiroComl()}) << " AND p.Inativo = 0";
  }
  from << " WHERE c.Codigo = ";
  from.bind(e.CodConta()) << " AND c.Inativa = 0 AND c.Excluida = 0";
  return row.build(from);
}

// Works on the row as stored when the statement runs; `ajusteCents` is added only to the balances
// written to the history, not to the entry itself.
Sql formaCompleta(int32_t id, Acao acao, int64_t ajusteCents) {
  HistoryRow row(acao);
  row.copied({"Id", "CodConta"})
      .expr("DesConta", "c.DesConta")
      .copied({"CodRecDesp"})
      .expr("DesMovimentacao", "t.DesMovimentacao")
      .copied({"CodCentroCusto"})
      .expr("DesCentroDeCusto", "cc.DesCentroDeCusto")
      .copied({"IdParceiroComl"})
      .expr("NomeParceiro", "p.Nome")
      .expr("Filial", "p.Filial")
      .copied({"Documento", "Valor", "ValorPago", "Data", "DataReferencia", "DataVencimento",
               "Historico", "Estorno", "DataId"})
      .expr("SaldoConta", adjusted("SaldoConta", ajusteCents))
      .expr("SaldoRecDesp", adjusted("SaldoRecDesp", ajusteCents))
      .expr("SaldoCentroCusto",
            adjustedIfPresent("SaldoCentroCusto", "CodCentroCusto", ajusteCents))
      .expr("SaldoParceiroComl",
            adjustedIfPresent("SaldoParceiroComl", "IdParceiroComl", ajusteCents))
      .expr("SaldoGlobal", adjusted("SaldoGlobal", ajusteCents))
      .copied({"Estornado", "Realizado", "Transferencia"});
  using mestres::juncaoDoCodigo;
  // Inactive or deleted masters still supply their names here. The centre and partner are left
  // joins, so an entry without them keeps its history row with NULL descriptions.
  Sql from("FROM Lancamentos l JOIN " + juncaoDoCodigo("Contas", "c", "Excluida", "l.CodConta") +
           " JOIN " + juncaoDoCodigo("TiposMovimentacoes", "t", "Excluido", "l.CodRecDesp") +
           " LEFT JOIN " + juncaoDoCodigo("CentrosDeCusto", "cc", "Excluido", "l.CodCentroCusto") +
           " LEFT JOIN ParceirosComerciais p ON p.Id = l.IdParceiroComl WHERE l.Id = ");
  from.bind(int64_t{id});
  return row.build(from);
}

Sql formaTransferencia(int32_t id, Acao acao, const OpcoesTransferencia& o) {
  HistoryRow row(acao);
  row.copied({"Id", "CodConta"})
      .expr("DesConta", "c.DesConta")
      .copied({"CodRecDesp"})
      .value("DesMovimentacao", schema::kTransferTypeName)
      .expr("CodCentroCusto", "NULL")
      .expr("DesCentroDeCusto", "NULL")
      .expr("IdParceiroComl", "NULL")
      .expr("NomeParceiro", "NULL")
      .expr("Filial", "NULL")
      .copied({"Documento", "Valor", "Data", "ValorPago", "DataReferencia", "DataVencimento",
               "Historico", "Estorno", "DataId"})
      .expr("SaldoConta", adjusted("SaldoConta", o.ajusteCents))
      .expr("SaldoRecDesp", adjusted("SaldoRecDesp", o.ajusteCents))
      .expr("SaldoGlobal", adjusted("SaldoGlobal", o.ajusteCents))
      .copied({"Estornado", "Realizado", "Transferencia"});
  Sql from("FROM Lancamentos l JOIN " +
           mestres::juncaoDoCodigo("Contas", "c", "Excluida", "l.CodConta"));
  // This text continues the join's ON clause, so it must come before WHERE. As the join prefers a
  // non-deleted account, the extra test drops the row only when every account with that code is
  // deleted.
  from << (o.exigeContaNaoExcluida ? " AND c.Excluida = 0" : "") << " WHERE l.Id = ";
  from.bind(int64_t{id});
  return row.build(from);
}

// The type's code and name are constants, so only the account is looked up, and it alone decides
// whether a row is produced.
Sql formaTransferenciaNova(const CLancamento& m, const std::string& historico) {
  HistoryRow row(kInclusao);
  newEntryValues(row, m, historico);
  row.value("Transferencia", int64_t{m.Transferencia()})
      .value("CodRecDesp", schema::kTransferType)
      .value("DesMovimentacao", schema::kTransferTypeName)
      .expr("CodCentroCusto", "NULL")
      .expr("DesCentroDeCusto", "NULL")
      .expr("IdParceiroComl", "NULL")
      .expr("NomeParceiro", "NULL")
      .expr("Filial", "NULL")
      .expr("SaldoCentroCusto", "0")
      .expr("SaldoParceiroComl", "0");
  Sql from("FROM Contas c WHERE c.Codigo = ");
  from.bind(m.CodConta()) << " AND c.Inativa = 0 AND c.Excluida = 0";
  return row.build(from);
}

}  // namespace historico

}  // namespace fluxora
