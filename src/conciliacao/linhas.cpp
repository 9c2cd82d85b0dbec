/*
 * Reads and updates stored statement lines and their links to ledger entries, on the connection
 * the caller passes in. Both line readers share one column list and one row mapper, so a line
 * looks the same whether fetched by filter or by id. A line's IdConcorrencia, taken from such a
 * read, goes back into the status change, which succeeds only if the row is still as it was seen.
 * No transaction is opened here, so grouping several writes is up to the caller.
 */
#include "conciliacao/linhas.h"

#include "conciliacao/comum.h"
#include "frame/convert.h"
#include "frame/session.h"

namespace fluxora::conciliacao {

namespace {

using engine::Sql;

// The column order is a contract with linhaDoCursor, which reads by position: a column added or
// moved here must be renumbered there.
constexpr const char* kColunasDaLinha =
    "SELECT Id, IdExtrato, IdConcorrencia, CodConta, IdBanco, Descricao, Documento, Referencia, "
    "Impressao, Situacao, Data, Valor, Memo FROM LinhasDeExtrato";

std::string textoOuVazio(const engine::Cursor& c, int i) {
  return c.isNull(i) ? std::string() : c.text(i);
}

Linha linhaDoCursor(const engine::Cursor& c) {
  Linha l;
  l.id = static_cast<int32_t>(c.integer(0));
  l.idExtrato = static_cast<int32_t>(c.integer(1));
  l.idConcorrencia = static_cast<int32_t>(c.integer(2));
  l.conta = c.text(3);
  l.idBanco = textoOuVazio(c, 4);
  l.descricao = c.text(5);
  l.documento = textoOuVazio(c, 6);
  l.referencia = textoOuVazio(c, 7);
  l.impressao = c.text(8);
  l.situacao = c.text(9);
  // A date that does not parse becomes a default DateTime instead of failing the whole read.
  l.data = DateTime::parseIso(c.text(10)).value_or(DateTime());
  l.valor = Currency::fromCents(c.integer(11));
  l.memo = textoOuVazio(c, 12);
  return l;
}

}  // namespace

// Any value other than the two tested, not just the pending one, is named "pendente".
std::string nomeDaSituacao(const std::string& situacao) {
  if (situacao == kConciliada) return "conciliada";
  if (situacao == kIgnorada) return "ignorada";
  return "pendente";
}

std::vector<Linha> lerLinhas(engine::Connection& db, const FiltroDoExtrato& f) {
  Sql sql(kColunasDaLinha);
  // The always-true condition lets each optional filter below be appended with AND, whichever of
  // them are present.
  sql << " WHERE 1 = 1";
  if (!f.CodConta.empty()) (sql << " AND CodConta = ").bind(f.CodConta);
  if (!f.De.isZero()) (sql << " AND Data >= ").bind(DataSQL(f.De, 2));
  if (!f.Ate.isZero()) (sql << " AND Data <= ").bind(DataSQL(f.Ate, 2));
  sql << " ORDER BY Data, Id";
  std::vector<Linha> r;
  for (auto c = db.open(sql); c->next();) r.push_back(linhaDoCursor(*c));
  return r;
}

std::optional<Linha> lerLinha(engine::Connection& db, int32_t id) {
  Sql sql(kColunasDaLinha);
  sql << " WHERE Id = ";
  sql.bind(int64_t{id});
  auto c = db.open(sql);
  if (!c->next()) return std::nullopt;
  return linhaDoCursor(*c);
}

// Maps a line's id to its entries, in the order the links were made by Id. Lines without links
// have no key, so look them up with find. With no reconciled line, an empty list included, it
// returns before front() is reached and without a query.
std::map<int32_t, std::vector<int32_t>> lancamentosDasLinhas(engine::Connection& db,
                                                             const std::vector<Linha>& linhas) {
  std::map<int32_t, std::vector<int32_t>> r;
  bool algumaFeita = false;
  for (const Linha& l : linhas) algumaFeita = algumaFeita || l.situacao == kConciliada;
  if (!algumaFeita) return r;
  // One read for every line: the filter's lines are a range of the table.
  int32_t menor = linhas.front().id, maior = menor;
  for (const Linha& l : linhas) menor = std::min(menor, l.id), maior = std::max(maior, l.id);
  Sql sql("SELECT IdLinha, IdLancamento FROM ConciliacoesDeExtrato WHERE IdLinha BETWEEN ");
  sql.bind(int64_t{menor}) << " AND ";
  sql.bind(int64_t{maior}) << " ORDER BY Id";
  for (auto c = db.open(sql); c->next();)
    r[static_cast<int32_t>(c->integer(0))].push_back(static_cast<int32_t>(c->integer(1)));
  return r;
}

// Optimistic locking: the row changes only if both its version and its status are still those the
// caller read. Raising the version in the same UPDATE makes a second change with the old number
// match no row, for example one still holding 3 after the row went to 4, and end in the refusal
// below.
void mudarSituacao(engine::Connection& db, int32_t id, int32_t idConcorrencia, const char* de,
                   const char* para) {
  Sql sql("UPDATE LinhasDeExtrato SET Situacao = ");
  sql.bind(std::string(para)) << ", IdConcorrencia = IdConcorrencia + 1, IdUsuario = ";
  sql.bind(int64_t{threadSession().userId}) << ", DataHora = ";
  sql.bind(DataSQL(DateTime::now(), 1)) << " WHERE Id = ";
  sql.bind(int64_t{id}) << " AND IdConcorrencia = ";
  sql.bind(int64_t{idConcorrencia}) << " AND Situacao = ";
  sql.bind(std::string(de));
  if (db.execute(sql) == 1) return;
  recusar("A linha " + std::to_string(id) +
              " do extrato não foi localizada ou outro usuário a alterou enquanto você a via (já "
              "conciliada ou ignorada?): nada foi feito. Atualize sua consulta.",
          ClasseDeErro::Concorrencia);
}

void vincular(engine::Connection& db, int32_t idLinha, int32_t idLancamento, const char* papel,
              Currency valor, int32_t idRestante) {
  db.execute(Sql("INSERT INTO ConciliacoesDeExtrato (Id, IdLinha, IdLancamento, Papel, Valor, "
                 "IdRestante, IdUsuario, DataHora) VALUES ")
                 .values({int64_t{proximaChave(db, "ConciliacoesDeExtrato")}, int64_t{idLinha},
                          int64_t{idLancamento}, std::string(papel), amountValue(valor),
                          idValue(idRestante), int64_t{threadSession().userId},
                          DataSQL(DateTime::now(), 1)}));
}

// Returns the code as the register stores it, not as typed, so callers should use the result from
// then on.
std::string contaDoCadastro(engine::Connection& db, const std::string& codigo, bool ativa) {
  Sql sql("SELECT Codigo, Inativa FROM Contas WHERE Excluida = 0 AND Codigo = ");
  sql.bind(text::trim(codigo));
  auto c = db.open(sql);
  if (!c->next()) recusar("A conta " + text::trim(codigo) + " não está cadastrada.");
  if (ativa && c->integer(1) != 0) recusar("A conta " + c->text(0) + " está inativa.");
  return c->text(0);
}

int32_t proximaChave(engine::Connection& db, const char* tabela) {
  // An empty table gives 1, since max(Id) is null there. Nothing is reserved: the number is taken
  // only once a row is inserted with it.
  auto c = db.open(Sql(std::string("SELECT coalesce(max(Id), 0) + 1 FROM ") + tabela));
  c->next();
  return static_cast<int32_t>(c->integer(0));
}

}  // namespace fluxora::conciliacao
