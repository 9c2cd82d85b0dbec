#include "reports/razao.h"

#include <charconv>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "reports/cadastros.h"
#include "reports/previsao.h"

namespace fluxora::reports {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

DateTime dataDaLinha(const engine::Cursor& c, int coluna) {
  if (c.isNull(coluna)) return DateTime();
  return DateTime::parseIso(c.text(coluna)).value_or(DateTime());
}

std::string textoOuVazio(const engine::Cursor& c, int coluna) {
  return c.isNull(coluna) ? std::string() : c.text(coluna);
}

// Where the statement below has the code a row is filtered by (-1: the statement's own
// conditions decide).
int colunaDoCodigo(DimensaoDoSaldo dim) {
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return 2;
    case DimensaoDoSaldo::recDesp:
      return 3;
    case DimensaoDoSaldo::centro:
      return 4;
    default:
      return -1;
  }
}

Currency saldoAntesDe(engine::Connection& db, const FiltroDeCodigo& f, std::optional<DateTime> de) {
  if (!de) return Currency();
  const std::string codigo =
      f.dim == DimensaoDoSaldo::parceiro ? std::to_string(f.parceiro) : f.codigo;
  return ledger::saldoAoFimDoDia(db, f.dim, codigo, diaAnterior(*de));
}

}  // namespace

FiltroDeCodigo FiltroDeCodigo::de(DimensaoDoSaldo dim, const std::string& codigo) {
  FiltroDeCodigo f{dim, codigo};
  if (dim != DimensaoDoSaldo::parceiro) return f;
  const std::string id = text::trim(codigo);
  const char* b = id.data();
  const auto [fim, erro] = std::from_chars(b, b + id.size(), f.parceiro);
  if (erro != std::errc() || fim != b + id.size() || f.parceiro <= 0)
    throw FluxoraError(5, "O parceiro deve ser informado pelo seu número (Id).");
  return f;
}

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
  if (dim == DimensaoDoSaldo::global || dim == DimensaoDoSaldo::parceiro) return true;
  if (!text::startsWithNoCase(codigoDaLinha, codigo)) return false;
  // A row of exactly the transfer type counts under that type alone.
  return dim != DimensaoDoSaldo::recDesp || !ledger::ehTipoTransferencia(codigoDaLinha) ||
         ledger::ehTipoTransferencia(codigo);
}

const char* situacaoDoLancamento(const std::string& realizado) {
  if (realizado == "S") return "realizado";
  if (realizado == "N") return "não realizado";
  if (realizado == "E") return "estornado";
  return "previsto";
}

LeitorDoRazao::LeitorDoRazao(engine::Connection& db, const FiltroDeCodigo& filtro,
                             std::optional<DateTime> de, std::optional<DateTime> ate)
    : leitura_(db),
      filtro_(filtro),
      saldoAnterior_(saldoAntesDe(db, filtro, de)),
      saldo_(saldoAnterior_) {
  Sql sql(
      "SELECT Id, Data, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Historico, "
      "Documento, Valor, ValorPago, Realizado, Transferencia, Estorno, Estornado, IdConcorrencia "
      "FROM Lancamentos WHERE DataId >= ");
  // Every key of a day begins with its date, so it sorts after the date alone.
  sql.bind(de ? de->yyyymmdd() : std::string());
  if (ate) (sql << " AND DataId <= ").bind(ate->yyyymmdd() + "999999999");
  filtro_.restringir(sql, db);
  sql << " ORDER BY DataId";
  cursor_ = db.open(sql);
}

LeitorDoRazao::~LeitorDoRazao() = default;

const LinhaDoRazao* LeitorDoRazao::proxima() {
  const engine::Cursor& c = *cursor_;
  const int coluna = colunaDoCodigo(filtro_.dim);
  for (;;) {
    if (!cursor_->next()) return nullptr;
    if (coluna >= 0 && !filtro_.pertence(textoOuVazio(c, coluna))) continue;
    LinhaDoRazao& l = linha_;
    l.id = static_cast<int32_t>(c.integer(0));
    l.data = dataDaLinha(c, 1);
    l.conta = c.text(2);
    l.tipo = c.text(3);
    l.centro = textoOuVazio(c, 4);
    l.parceiro = c.isNull(5) ? 0 : static_cast<int32_t>(c.integer(5));
    l.historico = c.text(6);
    l.documento = textoOuVazio(c, 7);
    l.valor = Currency::fromCents(c.integer(8));
    l.valorPago = Currency::fromCents(c.integer(9));
    l.realizado = c.text(10);
    l.transferencia = static_cast<int>(c.integer(11));
    l.estorno = c.integer(12) != 0;
    l.estornado = c.integer(13) != 0;
    l.idConcorrencia = static_cast<int32_t>(c.integer(14));
    if (l.realizado != "N") saldo_ = saldo_ + l.valor;
    l.saldo = saldo_;
    return &l;
  }
}

}  // namespace fluxora::reports
