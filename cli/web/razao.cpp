#include "web/razao.h"

#include <charconv>

#include "fluxora/errors.h"
#include "frame/text.h"
#include "ledger/saldos.h"

namespace fluxora::web {

namespace {

DateTime dataDaLinha(const engine::Cursor& c, int coluna) {
  if (c.isNull(coluna)) return DateTime();
  return DateTime::parseIso(c.text(coluna)).value_or(DateTime());
}

}  // namespace

Pertinencia::Pertinencia(Dimensao dim, const std::string& codigo)
    : dim_(dim), codigo_(text::trim(codigo)) {
  if (dim_ != Dimensao::parceiro) return;
  const char* b = codigo_.data();
  const auto [fim, erro] = std::from_chars(b, b + codigo_.size(), parceiro_);
  if (erro != std::errc() || fim != b + codigo_.size() || parceiro_ <= 0)
    throw FluxoraError(5, "O parceiro deve ser informado pelo seu número (Id).");
}

bool Pertinencia::operator()(const std::string& conta, const std::string& tipo,
                             const std::string& centro, int32_t parceiro) const {
  switch (dim_) {
    case Dimensao::global:
      return true;
    case Dimensao::conta:
      return text::startsWithNoCase(conta, codigo_);
    case Dimensao::tipo:
      return text::startsWithNoCase(tipo, codigo_) &&
             (!ledger::ehTipoTransferencia(tipo) || ledger::ehTipoTransferencia(codigo_));
    case Dimensao::centro:
      return !centro.empty() && text::startsWithNoCase(centro, codigo_);
    case Dimensao::parceiro:
      return parceiro != 0 && parceiro == parceiro_;
  }
  return false;
}

std::optional<Dimensao> dimensaoDeNome(const std::string& nome) {
  for (Dimensao d :
       {Dimensao::global, Dimensao::conta, Dimensao::tipo, Dimensao::centro, Dimensao::parceiro})
    if (nome == nomeDaDimensao(d)) return d;
  return std::nullopt;
}

const char* nomeDaDimensao(Dimensao d) {
  switch (d) {
    case Dimensao::conta:
      return "conta";
    case Dimensao::tipo:
      return "tipo";
    case Dimensao::centro:
      return "centro";
    case Dimensao::parceiro:
      return "parceiro";
    case Dimensao::global:
      break;
  }
  return "global";
}

Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f) {
  const Pertinencia pertence(f.dimensao, f.codigo);
  const ledger::LeituraConsistente leitura(db);
  engine::Sql sql(
      "SELECT Id, Data, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Historico, "
      "Documento, Valor, ValorPago, Realizado, Transferencia, Estorno, Estornado, IdConcorrencia "
      "FROM Lancamentos");
  if (f.ate) (sql << " WHERE DataId <= ").bind(f.ate->yyyymmdd() + "999999999");
  sql << " ORDER BY DataId";
  auto c = db.open(sql);
  Razao r;
  const int64_t primeira = int64_t(std::max(f.pagina, 1) - 1) * f.porPagina;
  int64_t saldo = 0;
  while (c->next()) {
    const std::string conta = c->text(2), tipo = c->text(3);
    const std::string centro = c->isNull(4) ? "" : c->text(4);
    const int32_t parceiro = c->isNull(5) ? 0 : static_cast<int32_t>(c->integer(5));
    if (!pertence(conta, tipo, centro, parceiro)) continue;
    const std::string realizado = c->text(10);
    const int64_t valor = c->integer(8);
    const int64_t antes = saldo;
    if (realizado != "N") saldo = addCents(saldo, valor);
    const DateTime data = dataDaLinha(*c, 1);
    if (f.de && data < *f.de) continue;
    if (!f.situacao.empty() && realizado != f.situacao) continue;
    const int64_t n = r.total++;
    if (n == primeira) r.saldoAnterior = Currency::fromCents(antes);
    if (n < primeira || n >= primeira + f.porPagina) continue;
    LinhaDoRazao l;
    l.id = static_cast<int32_t>(c->integer(0));
    l.data = data;
    l.conta = conta;
    l.tipo = tipo;
    l.centro = centro;
    l.parceiro = parceiro;
    l.historico = c->text(6);
    l.documento = c->isNull(7) ? "" : c->text(7);
    l.valor = Currency::fromCents(valor);
    l.valorPago = Currency::fromCents(c->integer(9));
    l.realizado = realizado;
    l.transferencia = static_cast<int>(c->integer(11));
    l.estorno = c->integer(12) != 0;
    l.estornado = c->integer(13) != 0;
    l.idConcorrencia = static_cast<int32_t>(c->integer(14));
    l.saldo = Currency::fromCents(saldo);
    r.linhas.push_back(std::move(l));
  }
  r.saldoFinal = Currency::fromCents(saldo);
  if (r.linhas.empty()) r.saldoAnterior = r.saldoFinal;
  r.paginas = static_cast<int>(std::max<int64_t>(1, (r.total + f.porPagina - 1) / f.porPagina));
  return r;
}

}  // namespace fluxora::web
