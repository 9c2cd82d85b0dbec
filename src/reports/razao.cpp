/*
 * Reads ledger rows as a register with a running balance, narrowed by a code, a date range and
 * further line filters. Selection has two stages: SQL narrows by key range and codes, then each
 * row is tested in memory for state, free text and the transfer type rule. LeitorDoRazao settles
 * the opening balance first and then hands out rows one by one in DataId order, adding each amount
 * that counts. lerRazao collects those rows, replaces deep codes by their ancestors at the chosen
 * level and can reorder the result.
 */
#include "reports/razao.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "reports/cadastros.h"
#include "reports/previsao.h"

namespace fluxora::reports {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

// A null or unreadable date becomes the default DateTime, so one such row does not stop the
// reading.
DateTime dataDaLinha(const engine::Cursor& c, int coluna) {
  if (c.isNull(coluna)) return DateTime();
  return DateTime::parseIso(c.text(coluna)).value_or(DateTime());
}

std::string textoOuVazio(const engine::Cursor& c, int coluna) {
  return c.isNull(coluna) ? std::string() : c.text(coluna);
}

// Uses inclui, not pertence, because pertence answers true for any partner.
bool doCodigo(const FiltroDeCodigo& f, const LinhaDoRazao& l) {
  return f.inclui(codigoNaDimensao(l, f.dim));
}

bool naSituacao(Situacao s, const LinhaDoRazao& l, DateTime hoje) {
  const std::string r = text::trim(l.realizado);
  switch (s) {
    case Situacao::todas:
      return true;
    case Situacao::previsto:
      return r == "?";
    case Situacao::realizado:
      return text::equalsNoCase(r, "S");
    case Situacao::naoRealizado:
      return text::equalsNoCase(r, "N");
    case Situacao::vencido:
      // Both sides drop the time of day, so a forecast dated today is not overdue at any hour.
      return r == "?" && l.data.dateOnly() < hoje.dateOnly();
    case Situacao::estornado:
      return text::equalsNoCase(r, "E");
  }
  return false;
}

// The statement of a register's rows of `f` from the key `desde` on, narrowed by `linhas`.
Sql selecaoDoRazao(const engine::Connection& db, const FiltroDeCodigo& f,
                   const FiltroDeLinhas& linhas, const std::string& desde) {
  // Carries no ORDER BY, since callers still append conditions on DataId that must come before it.
  Sql sql("SELECT " + colunasDaLinha("") + " FROM Lancamentos WHERE DataId >= ");
  sql.bind(desde);
  f.restringir(sql, db);
  linhas.restringir(sql, db);
  return sql;
}

// The code each code of a dimension is shown by at a level: a deeper code by the one above it
// at that level.
class CodigosNoNivel {
 public:
  CodigosNoNivel(engine::Connection& db, DimensaoDoSaldo dim, int nivel) {
    // A level of zero or less means no cut: no query runs, the map stays empty and aplicar changes
    // nothing.
    if (nivel <= 0) return;
    const std::vector<Codigo> v = codigosDaDimensao(db, dim);
    for (const Codigo& c : v) {
      // Climbs the parents until the wanted level. With codes 1, 1.01, 1.01.1 and level 2, the
      // last one is shown as 1.01, while the first two stay as they are.
      const Codigo* acima = &c;
      while (acima->nivel > nivel && acima->pai >= 0) acima = &v[static_cast<size_t>(acima->pai)];
      if (acima != &c) corte_[text::lowerAscii(c.codigo)] = acima->codigo;
    }
  }
  void aplicar(std::string& codigo) const {
    const auto i = corte_.find(text::lowerAscii(codigo));
    if (i != corte_.end()) codigo = i->second;
  }

 private:
  // Lower-case code to the code shown in its place. Only codes that are cut have an entry, and the
  // texts are copies, because the list they come from ends with the constructor.
  std::unordered_map<std::string, std::string> corte_;
};

}  // namespace

FiltroDeCodigo FiltroDeCodigo::de(DimensaoDoSaldo dim, const std::string& codigo) {
  FiltroDeCodigo f{dim, codigo};
  // Other dimensions keep the code exactly as given, without trimming; FiltroDeLinhas::de trims
  // before it calls.
  if (dim != DimensaoDoSaldo::parceiro) return f;
  const std::string id = text::trim(codigo);
  const char* b = id.data();
  // from_chars stops at the first character that is not a digit, so the end is checked as well:
  // "12x" is refused, and so are a blank text, zero, a negative number and one too large for the
  // field.
  const auto [fim, erro] = std::from_chars(b, b + id.size(), f.parceiro);
  if (erro != std::errc() || fim != b + id.size() || f.parceiro <= 0)
    throw FluxoraError(5, "O parceiro deve ser informado pelo seu número (Id).");
  return f;
}

// Stricter than de: a blank code is refused in any dimension but the global one, with a message
// that asks for the code.
FiltroDeCodigo FiltroDeCodigo::informado(DimensaoDoSaldo dim, const std::string& codigo) {
  if (dim != DimensaoDoSaldo::global && text::trim(codigo).empty())
    throw FluxoraError(5, "Informe o código da dimensão escolhida (ou escolha a dimensão global).");
  return de(dim, codigo);
}

const char* FiltroDeCodigo::coluna() const {
  return colunaNoRazao(dim);
}

void FiltroDeCodigo::restringir(Sql& sql, const engine::Connection& db) const {
  if (dim == DimensaoDoSaldo::global) return;
  if (dim == DimensaoDoSaldo::parceiro) {
    sql << " AND IdParceiroComl = ";
    sql.bind(int64_t{parceiro});
    return;
  }
  // Codes that begin with the one asked about sort between it and the engine's end of its
  // prefix range; a row without a code in the column (no centre) is in no range.
  sql << " AND " << coluna() << " >= ";
  sql.bind(codigo) << " AND " << coluna() << " < ";
  sql.bind(db.prefixEnd(codigo));
}

bool FiltroDeCodigo::pertence(const std::string& codigoDaLinha) const {
  // restringir has already matched a partner by equality in SQL, so nothing is left to test here.
  // Where that condition was not applied, inclui is the one to use.
  if (dim == DimensaoDoSaldo::global || dim == DimensaoDoSaldo::parceiro) return true;
  if (!text::startsWithNoCase(codigoDaLinha, codigo)) return false;
  // A row of exactly the transfer type counts under that type alone.
  return dim != DimensaoDoSaldo::recDesp || !ledger::ehTipoTransferencia(codigoDaLinha) ||
         ledger::ehTipoTransferencia(codigo);
}

std::string codigoNaDimensao(const LinhaDoRazao& l, DimensaoDoSaldo dim) {
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return l.conta;
    case DimensaoDoSaldo::recDesp:
      return l.tipo;
    case DimensaoDoSaldo::centro:
      return l.centro;
    case DimensaoDoSaldo::parceiro:
      // Zero stands for a row without a partner; its empty text cannot equal the positive Id of a
      // filter.
      return l.parceiro == 0 ? std::string() : std::to_string(l.parceiro);
    case DimensaoDoSaldo::global:
      break;
  }
  return std::string();
}

bool FiltroDeCodigo::inclui(const std::string& codigoDaLinha) const {
  // Compared whole, so partner 12 does not take in 123, whereas the other dimensions match by
  // prefix.
  if (dim == DimensaoDoSaldo::parceiro) return codigoDaLinha == std::to_string(parceiro);
  return pertence(codigoDaLinha);
}

std::string colunasDaLinha(const std::string& tabela) {
  // The order is a contract with lerLinha, which reads by position: Id is 0, Valor is 8,
  // IdConcorrencia is 14. A column added or moved here needs the same change there.
  static const char* const kColunas[kColunasDaLinha] = {
      "Id",        "Data",      "CodConta",      "CodRecDesp", "CodCentroCusto", "IdParceiroComl",
      "Historico", "Documento", "Valor",         "ValorPago",  "Realizado",      "Transferencia",
      "Estorno",   "Estornado", "IdConcorrencia"};
  std::string s;
  for (const char* c : kColunas)
    s += (s.empty() ? "" : ", ") + (tabela.empty() ? "" : tabela + ".") + c;
  return s;
}

void lerLinha(const engine::Cursor& c, int primeira, LinhaDoRazao& l) {
  // The offset lets a query place columns of its own before these.
  const int i = primeira;
  l.id = static_cast<int32_t>(c.integer(i));
  l.data = dataDaLinha(c, i + 1);
  l.conta = c.text(i + 2);
  l.tipo = c.text(i + 3);
  l.centro = textoOuVazio(c, i + 4);
  l.parceiro = c.isNull(i + 5) ? 0 : static_cast<int32_t>(c.integer(i + 5));
  l.historico = c.text(i + 6);
  l.documento = textoOuVazio(c, i + 7);
  // Amounts are stored as whole cents: 1050 is read as 10.50.
  l.valor = Currency::fromCents(c.integer(i + 8));
  l.valorPago = Currency::fromCents(c.integer(i + 9));
  l.realizado = c.text(i + 10);
  l.transferencia = static_cast<int>(c.integer(i + 11));
  l.estorno = c.integer(i + 12) != 0;
  l.estornado = c.integer(i + 13) != 0;
  l.idConcorrencia = static_cast<int32_t>(c.integer(i + 14));
}

// Forecast and reversed rows count as well; only "N" stays out. preverFluxo skips the same mark,
// and the two have to agree for their balances to match.
bool contaNosSaldos(const std::string& realizado) {
  return !text::equalsNoCase(text::trim(realizado), "N");
}

Situacao situacaoDeNome(const std::string& nome) {
  if (nome.empty()) return Situacao::todas;
  if (nome == "previsto") return Situacao::previsto;
  if (nome == "realizado") return Situacao::realizado;
  if (nome == "nao-realizado" || nome == "não-realizado") return Situacao::naoRealizado;
  if (nome == "vencido") return Situacao::vencido;
  if (nome == "estornado") return Situacao::estornado;
  throw FluxoraError(5, "Situação inválida: '" + nome +
                            "'; use previsto, realizado, nao-realizado, vencido ou estornado.");
}

FiltroDeLinhas FiltroDeLinhas::de(const FiltroDeLeitura& f) {
  FiltroDeLinhas l;
  // Blank codes are dropped, so the list holds only conditions that a row must meet, all of them
  // together.
  auto codigo = [&](DimensaoDoSaldo dim, const std::string& c) {
    const std::string t = text::trim(c);
    if (!t.empty()) l.codigos.push_back(FiltroDeCodigo::de(dim, t));
  };
  codigo(DimensaoDoSaldo::conta, f.conta);
  codigo(DimensaoDoSaldo::recDesp, f.tipo);
  codigo(DimensaoDoSaldo::centro, f.centro);
  if (f.parceiro != 0) codigo(DimensaoDoSaldo::parceiro, std::to_string(f.parceiro));
  l.situacao = situacaoDeNome(text::trim(f.situacao));
  l.texto = text::trim(f.texto);
  // The clock is used only when the caller gives no day, so a fixed day yields repeatable results.
  // Only the overdue state looks at it.
  l.hoje = f.hoje.isZero() ? DateTime::now().dateOnly() : f.hoje.dateOnly();
  return l;
}

// hoje is left out because it narrows nothing by itself. saldoAntesDe depends on this answer to
// choose between the stored balance and a sum.
bool FiltroDeLinhas::vazio() const {
  return codigos.empty() && situacao == Situacao::todas && texto.empty();
}

// Only the codes reach the SQL. State and text are left to aceita, so a row the query returns is
// not yet an accepted one.
void FiltroDeLinhas::restringir(Sql& sql, const engine::Connection& db) const {
  for (const FiltroDeCodigo& f : codigos) f.restringir(sql, db);
}

bool FiltroDeLinhas::aceita(const LinhaDoRazao& l) const {
  for (const FiltroDeCodigo& f : codigos)
    if (!doCodigo(f, l)) return false;
  if (!naSituacao(situacao, l, hoje)) return false;
  if (texto.empty()) return true;
  // The search text and both columns are folded alike before comparing. This costs the most, so it
  // runs after the code and state tests.
  const std::string t = text::foldForSearch(texto);
  return text::foldForSearch(l.historico).find(t) != std::string::npos ||
         text::foldForSearch(l.documento).find(t) != std::string::npos;
}

const char* situacaoDoLancamento(const std::string& realizado) {
  if (realizado == "S") return "realizado";
  if (realizado == "N") return "não realizado";
  if (realizado == "E") return "estornado";
  // Any other mark, "?" included, reads as a forecast.
  return "previsto";
}

Currency saldoAntesDe(engine::Connection& db, const FiltroDeCodigo& f, const FiltroDeLinhas& linhas,
                      std::optional<DateTime> de) {
  // Without a first day the register starts at the ledger's first row, so nothing comes before it.
  if (!de) return Currency();
  // The stored balances are asked for by a single dimension and code, so they serve only when no
  // other filter applies.
  if (linhas.vazio()) {
    const std::string codigo =
        f.dim == DimensaoDoSaldo::parceiro ? std::to_string(f.parceiro) : f.codigo;
    return ledger::saldoAoFimDoDia(db, f.dim, codigo, diaAnterior(*de));
  }
  // Otherwise the balance is summed from the start of the ledger. The keys of the first day begin
  // with its date and are longer than it, so the strict comparison with the bare date leaves that
  // whole day out.
  Sql sql = selecaoDoRazao(db, f, linhas, std::string());
  (sql << " AND DataId < ").bind(de->yyyymmdd());
  auto cur = db.open(sql);
  Currency soma;
  LinhaDoRazao l;
  while (cur->next()) {
    lerLinha(*cur, 0, l);
    // The same tests as passa and proxima; if they differed, the opening balance would not fit the
    // rows that follow.
    if (doCodigo(f, l) && linhas.aceita(l) && contaNosSaldos(l.realizado)) soma = soma + l.valor;
  }
  return soma;
}

// The consistent read has to begin before the balance and the cursor, so that both see the same
// ledger. Members are initialised in the order the class declares them, not in the order of this
// list.
LeitorDoRazao::LeitorDoRazao(engine::Connection& db, const FiltroDeCodigo& filtro,
                             std::optional<DateTime> de, std::optional<DateTime> ate,
                             const FiltroDeLinhas& linhas)
    : leitura_(db),
      filtro_(filtro),
      linhas_(linhas),
      saldoAnterior_(saldoAntesDe(db, filtro, linhas, de)),
      saldo_(saldoAnterior_) {
  // Every key of a day begins with its date, so it sorts after the date alone.
  Sql sql = selecaoDoRazao(db, filtro_, linhas_, de ? de->yyyymmdd() : std::string());
  if (ate) (sql << " AND DataId <= ").bind(ate->yyyymmdd() + "999999999");
  // The running balance only makes sense in key order.
  sql << " ORDER BY DataId";
  cursor_ = db.open(sql);
}

LeitorDoRazao::~LeitorDoRazao() = default;

bool LeitorDoRazao::passa(const LinhaDoRazao& l) const {
  return doCodigo(filtro_, l) && linhas_.aceita(l);
}

const LinhaDoRazao* LeitorDoRazao::proxima() {
  while (cursor_->next()) {
    lerLinha(*cursor_, 0, linha_);
    if (!passa(linha_)) continue;
    // A row that does not count is still returned, with the balance unchanged: after an opening of
    // 100, rows of +50 "S", -30 "N" and -20 "?" show 150, 150 and 130.
    if (contaNosSaldos(linha_.realizado)) saldo_ = saldo_ + linha_.valor;
    linha_.saldo = saldo_;
    // Points at the reader's own buffer, which the next call overwrites; a caller that keeps the
    // row must copy it.
    return &linha_;
  }
  return nullptr;
}

OrdemDoRazao ordemDeNome(const std::string& nome) {
  if (nome == "data") return OrdemDoRazao::data;
  if (nome == "valor") return OrdemDoRazao::valor;
  throw FluxoraError(5, "Ordem inválida: '" + nome + "'; use data ou valor.");
}

RazaoLido lerRazao(engine::Connection& db, const OpcoesRazao& o) {
  // Opened before the code lists, so their queries run while its consistent read is held.
  LeitorDoRazao leitor(db, o.codigo, o.de, o.ate, o.linhas);
  const CodigosNoNivel contas(db, DimensaoDoSaldo::conta, o.nivel);
  const CodigosNoNivel tipos(db, DimensaoDoSaldo::recDesp, o.nivel);
  const CodigosNoNivel centros(db, DimensaoDoSaldo::centro, o.nivel);
  RazaoLido r{leitor.saldoAnterior(), {}};
  while (const LinhaDoRazao* l = leitor.proxima()) {
    r.linhas.push_back(*l);
    // Codes are replaced in the stored copy, after the filters have judged the row by its real
    // codes.
    contas.aplicar(r.linhas.back().conta);
    tipos.aplicar(r.linhas.back().tipo);
    centros.aplicar(r.linhas.back().centro);
  }
  // Ascending, so the largest outgoing amounts come first, and the stable sort keeps ledger order
  // among equal ones. Each saldo remains the one computed in ledger order, so it no longer runs
  // from line to line.
  if (o.ordem == OrdemDoRazao::valor)
    std::stable_sort(
        r.linhas.begin(), r.linhas.end(),
        [](const LinhaDoRazao& a, const LinhaDoRazao& b) { return a.valor < b.valor; });
  return r;
}

}  // namespace fluxora::reports
