/*
 * Turns an export's options into SQL and hands the rows of the entries or of their history to the
 * format writers, field by field. Two static column tables drive it: each pairs a field's name,
 * type and width with the expression selected for it, so a field's index in the table is also its
 * index in the result. The reader counts rows with one statement and opens a second at the first
 * step forward, both narrowed to the period by the same filter. The cursor from that second
 * statement is what the field getters read, so they need a successful step first. Two free
 * functions look up a field's index by name and choose the date for the balances.
 */
#include "relatorios/exportacao.h"

#include "fluxora/errors.h"
#include "interno/texto.h"

namespace fluxora::relatorios {

namespace {

using engine::Sql;

// One exported column. Its place in the table fixes three things at once: the order of the SELECT
// list, the order of `campos` and the index that `valor` and `texto` take, so a column added or
// moved here moves in all of them together.
struct Coluna {
  Campo campo;
  const char* expressao;  // what the statement selects for it
};

using T = TipoDeCampo;

// The entries with the names of their master rows.
const std::vector<Coluna>& colunasDeLancamentos() {
  // The prefixes C, M, CC and P are the aliases of the joins in `proxima`; an expression with a
  // new alias needs its join there too. `total` selects none of these, so it does without the
  // joins.
  static const std::vector<Coluna> c = {
      {{"Id", T::inteiro, 8}, "L.Id"},
      {{"Data", T::data, 11}, "L.Data"},
      {{"DataReferencia", T::data, 11}, "L.DataReferencia"},
      {{"DataVencimento", T::data, 11}, "L.DataVencimento"},
      {{"CodConta", T::texto, 10}, "L.CodConta"},
      {{"DesConta", T::texto, 24}, "C.DesConta"},
      {{"CodRecDesp", T::texto, 10}, "L.CodRecDesp"},
      {{"DesMovimentacao", T::texto, 24}, "M.DesMovimentacao"},
      {{"CodCentroCusto", T::texto, 10}, "L.CodCentroCusto"},
      {{"DesCentroDeCusto", T::texto, 20}, "CC.DesCentroDeCusto"},
      {{"IdParceiroComl", T::inteiro, 8}, "L.IdParceiroComl"},
      {{"NomeParceiro", T::texto, 24}, "P.Nome"},
      {{"Documento", T::texto, 12}, "L.Documento"},
      {{"Historico", T::texto, 40}, "L.Historico"},
      {{"Valor", T::valor, 15}, "L.Valor"},
      {{"Realizado", T::texto, 6}, "L.Realizado"},
      {{"Transferencia", T::inteiro, 6}, "L.Transferencia"},
      {{"Estorno", T::logico, 6}, "L.Estorno"},
      {{"Estornado", T::logico, 6}, "L.Estornado"},
      {{"SaldoConta", T::valor, 15}, "L.SaldoConta"},
      {{"SaldoRecDesp", T::valor, 15}, "L.SaldoRecDesp"},
      {{"SaldoCentroCusto", T::valor, 15}, "L.SaldoCentroCusto"},
      {{"SaldoParceiroComl", T::valor, 15}, "L.SaldoParceiroComl"},
      {{"SaldoGlobal", T::valor, 15}, "L.SaldoGlobal"},
      {{"IdUsuario", T::inteiro, 6}, "L.IdUsuario"},
      {{"DataId", T::texto, 19}, "L.DataId"},
  };
  return c;
}

// The history rows as they were written, with the action in words.
const std::vector<Coluna>& colunasDoHistorico() {
  // The names come from the history row itself (H.DesConta, H.NomeParceiro), not from the master
  // tables, so this list needs no join. The CASE has no ELSE: an IdAcao it does not list gives a
  // null Acao, while the number still shows in the column before.
  static const std::vector<Coluna> c = {
      {{"IdHistorico", T::inteiro, 8}, "H.IdHistorico"},
      {{"DataHora", T::dataHora, 19}, "H.DataHora"},
      {{"IdAcao", T::inteiro, 6}, "H.IdAcao"},
      {{"Acao", T::texto, 22},
       "CASE H.IdAcao WHEN 1 THEN 'inclusão' WHEN 3 THEN 'exclusão' WHEN 4 THEN 'baixa total' "
       "WHEN 5 THEN 'baixa como não realizado' WHEN 6 THEN 'estorno' WHEN 9 THEN 'baixa parcial' "
       "END"},
      {{"IdUsuario", T::inteiro, 6}, "H.IdUsuario"},
      {{"DesUsuario", T::texto, 20}, "H.DesUsuario"},
      {{"Id", T::inteiro, 8}, "H.Id"},
      {{"CodConta", T::texto, 10}, "H.CodConta"},
      {{"DesConta", T::texto, 24}, "H.DesConta"},
      {{"CodRecDesp", T::texto, 10}, "H.CodRecDesp"},
      {{"DesMovimentacao", T::texto, 24}, "H.DesMovimentacao"},
      {{"CodCentroCusto", T::texto, 10}, "H.CodCentroCusto"},
      {{"DesCentroDeCusto", T::texto, 20}, "H.DesCentroDeCusto"},
      {{"IdParceiroComl", T::inteiro, 8}, "H.IdParceiroComl"},
      {{"NomeParceiro", T::texto, 24}, "H.NomeParceiro"},
      {{"Filial", T::texto, 12}, "H.Filial"},
      {{"Documento", T::texto, 12}, "H.Documento"},
      {{"Valor", T::valor, 15}, "H.Valor"},
      {{"ValorPago", T::valor, 15}, "H.ValorPago"},
      {{"Data", T::data, 11}, "H.Data"},
      {{"DataReferencia", T::data, 11}, "H.DataReferencia"},
      {{"DataVencimento", T::data, 11}, "H.DataVencimento"},
      {{"Historico", T::texto, 40}, "H.Historico"},
      {{"Realizado", T::texto, 6}, "H.Realizado"},
      {{"Transferencia", T::inteiro, 6}, "H.Transferencia"},
      {{"Estorno", T::logico, 6}, "H.Estorno"},
      {{"Estornado", T::logico, 6}, "H.Estornado"},
      {{"SaldoConta", T::valor, 15}, "H.SaldoConta"},
      {{"SaldoRecDesp", T::valor, 15}, "H.SaldoRecDesp"},
      {{"SaldoCentroCusto", T::valor, 15}, "H.SaldoCentroCusto"},
      {{"SaldoParceiroComl", T::valor, 15}, "H.SaldoParceiroComl"},
      {{"SaldoGlobal", T::valor, 15}, "H.SaldoGlobal"},
      {{"DataId", T::texto, 19}, "H.DataId"},
  };
  return c;
}

const std::vector<Coluna>& colunasDe(TabelaExportada t) {
  return t == TabelaExportada::lancamentos ? colunasDeLancamentos() : colunasDoHistorico();
}

// Drops the SQL expressions and keeps the order, so that index i means the same column in both
// lists.
std::vector<Campo> camposDe(TabelaExportada t) {
  std::vector<Campo> v;
  for (const Coluna& c : colunasDe(t)) v.push_back(c.campo);
  return v;
}

}  // namespace

// `o` is kept by reference and must outlive the reader. `leitura_` starts here, before any
// statement, so the count and the rows come from the same state; `cur_` is declared after it and
// is therefore destroyed first, closing the cursor while the read still holds.
LeitorDeLinhas::LeitorDeLinhas(engine::Connection& db, const OpcoesExportacao& o)
    : db_(db), o_(o), leitura_(db) {}

LeitorDeLinhas::~LeitorDeLinhas() = default;

// Both lists are built once, on the first call, and live until the program ends, so the reference
// stays valid after the reader is gone.
const std::vector<Campo>& LeitorDeLinhas::campos() const {
  static const std::vector<Campo> kLancamentos = camposDe(TabelaExportada::lancamentos);
  static const std::vector<Campo> kHistorico = camposDe(TabelaExportada::historico);
  return o_.tabela == TabelaExportada::lancamentos ? kLancamentos : kHistorico;
}

// The statement `selecao` narrowed to the period: entries by their key (which begins with their
// date), history rows by the time of the change.
Sql LeitorDeLinhas::filtrada(const std::string& selecao) const {
  const bool lanc = o_.tabela == TabelaExportada::lancamentos;
  Sql sql(selecao);
  // A condition that is always true, so that either bound can be appended with AND whether or not
  // the other is set.
  sql << " WHERE 1 = 1";
  if (o_.de) {
    // The bare day works as a lower bound because a text sorts before any longer text that begins
    // with it: "20240105" comes before the keys of that day, and "2024-01-05" before "2024-01-05
    // 00:00:00".
    sql << (lanc ? " AND L.DataId >= " : " AND H.DataHora >= ");
    sql.bind(lanc ? o_.de->yyyymmdd() : o_.de->isoDate());
  }
  if (o_.ate) {
    sql << (lanc ? " AND L.DataId <= " : " AND H.DataHora <= ");
    // The last day is included whole. For 31/01/2024 the bound is "20240131999999999" for keys,
    // above the day's numbered entries, and "2024-01-31 23:59:59" for history rows; the bare day
    // would leave out that day's rows.
    sql.bind(lanc ? o_.ate->yyyymmdd() + "999999999" : o_.ate->isoDate() + " 23:59:59");
  }
  return sql;
}

// Runs on a cursor of its own, so it can be called before or between steps of `proxima` without
// moving the current row.
int64_t LeitorDeLinhas::total() {
  const bool lanc = o_.tabela == TabelaExportada::lancamentos;
  auto cur = db_.open(filtrada(lanc ? "SELECT count(*) FROM Lancamentos L"
                                    : "SELECT count(*) FROM HistoricosDeLancamentos H"));
  return cur->next() ? cur->integer(0) : 0;
}

// The statement is opened on the first call and kept in `cur_`; later calls step it.
bool LeitorDeLinhas::proxima() {
  if (!cur_) {
    const bool lanc = o_.tabela == TabelaExportada::lancamentos;
    std::string sel = "SELECT ";
    // "SELECT " is 7 characters long, so the text is longer than that from the second column on,
    // and the comma goes before those alone.
    for (const Coluna& c : colunasDe(o_.tabela))
      sel += std::string(sel.size() > 7 ? ", " : "") + c.expressao;
    // LEFT JOINs, so that an entry without a partner or centre, or whose code has no master row,
    // is still exported with a null name and the rows agree with `total`.
    sel += lanc ? " FROM Lancamentos L LEFT JOIN Contas C ON C.Codigo = L.CodConta"
                  " LEFT JOIN TiposMovimentacoes M ON M.Codigo = L.CodRecDesp"
                  " LEFT JOIN CentrosDeCusto CC ON CC.Codigo = L.CodCentroCusto"
                  " LEFT JOIN ParceirosComerciais P ON P.Id = L.IdParceiroComl"
                : " FROM HistoricosDeLancamentos H";
    Sql sql = filtrada(sel);
    sql << (lanc ? " ORDER BY L.DataId" : " ORDER BY H.IdHistorico");
    cur_ = db_.open(sql);
  }
  return cur_->next();
}

// Valid after `proxima` has returned true: until its first call there is no cursor to read.
engine::Value LeitorDeLinhas::valor(size_t i) const {
  return cur_->value(static_cast<int>(i));
}

std::string LeitorDeLinhas::texto(size_t i) const {
  if (cur_->isNull(static_cast<int>(i))) return std::string();
  std::string t = cur_->text(static_cast<int>(i));
  // `p` counts from `de`, not from the start of the text. One bad byte becomes three, so the
  // search resumes 3 past it: in "a", 0xFF, "b" the byte at 1 is replaced and `de` becomes 4,
  // where "b" now stands. Going on from there keeps the replacement out of the next search.
  for (size_t de = 0, p;
       (p = text::firstUncleanByte(std::string_view(t).substr(de))) != std::string_view::npos;) {
    t.replace(de + p, 1, "\xEF\xBF\xBD");  // U+FFFD, the replacement character
    de += p + 3;
  }
  return t;
}

// The comparison is exact, case included. An unknown name raises an error instead of returning an
// index that would read another column.
size_t indiceDoCampo(TabelaExportada tabela, const char* nome) {
  const std::vector<Coluna>& c = colunasDe(tabela);
  for (size_t i = 0; i < c.size(); ++i)
    if (std::string(c[i].campo.nome) == nome) return i;
  throw FluxoraError(3265, std::string("Item não encontrado nesta coleção: ") + nome);
}

DateTime dataDosSaldos(engine::Connection& db, const OpcoesExportacao& o) {
  if (o.ate) return *o.ate;
  auto cur = db.open(Sql("SELECT max(DataId) FROM Lancamentos"));
  // max() over an empty table still gives one row, holding null, so both tests are needed.
  if (cur->next() && !cur->isNull(0)) {
    const std::string k = cur->text(0);
    // The key begins with the date as yyyymmdd: "20240131..." is cut into "2024-01-31". If that
    // does not parse as a date, today is used, as for an empty ledger.
    if (auto d = DateTime::parseIso(k.substr(0, 4) + "-" + k.substr(4, 2) + "-" + k.substr(6, 2)))
      return *d;
  }
  return DateTime::now().dateOnly();
}

}  // namespace fluxora::relatorios
