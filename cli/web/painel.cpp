#include "web/painel.h"

#include "frame/text.h"
#include "ledger/saldos.h"

namespace fluxora::web {

std::vector<Cadastro> lerCadastros(engine::Connection& db, Dimensao dim) {
  const char* sql = nullptr;
  switch (dim) {
    case Dimensao::conta:
      sql = "SELECT Codigo, DesConta, Inativa, Excluida, NULL FROM Contas ORDER BY Codigo";
      break;
    case Dimensao::tipo:
      sql =
          "SELECT Codigo, DesMovimentacao, Inativo, Excluido, Tipo FROM TiposMovimentacoes "
          "ORDER BY Codigo";
      break;
    case Dimensao::centro:
      sql =
          "SELECT Codigo, DesCentroDeCusto, Inativo, Excluido, NULL FROM CentrosDeCusto ORDER BY "
          "Codigo";
      break;
    case Dimensao::parceiro:
      sql = "SELECT Id, Nome, Inativo, 0, Filial FROM ParceirosComerciais ORDER BY Id";
      break;
    case Dimensao::global:
      return {};
  }
  std::vector<Cadastro> v;
  auto c = db.open(engine::Sql(sql));
  while (c->next()) {
    Cadastro m;
    m.codigo = c->text(0);
    m.nome = c->isNull(1) ? "" : c->text(1);
    m.situacao = !c->isNull(3) && c->integer(3)   ? "excluído"
                 : !c->isNull(2) && c->integer(2) ? "inativo"
                                                  : "";
    if (dim == Dimensao::parceiro && !c->isNull(4) && !c->text(4).empty())
      m.nome += " (" + c->text(4) + ")";
    if (dim == Dimensao::tipo && !c->isNull(4))
      m.sentido = c->integer(4) == 1 ? "entradas" : c->integer(4) == 2 ? "saídas" : "";
    v.push_back(std::move(m));
  }
  return v;
}

ArvoreDoPainel arvoreDeSaldos(engine::Connection& db, Dimensao dim, DateTime data) {
  const ledger::LeituraConsistente leitura(db);
  ArvoreDoPainel a;
  for (const Cadastro& m : lerCadastros(db, dim)) {
    if (m.situacao == "excluído") continue;
    SaldoNaArvore s{m.codigo, m.nome, m.situacao, 1, {}};
    for (const auto& outro : a.codigos)
      if (dim != Dimensao::parceiro && text::startsWithNoCase(s.codigo, outro.codigo))
        s.nivel = outro.nivel + 1;
    a.codigos.push_back(std::move(s));
  }
  // One pass over the rows up to the day, each counting row added to every code it belongs to.
  std::vector<Pertinencia> pertinencias;
  for (const auto& s : a.codigos) pertinencias.emplace_back(dim, s.codigo);
  engine::Sql sql(
      "SELECT CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor FROM Lancamentos "
      "WHERE Realizado <> 'N' AND DataId <= ");
  sql.bind(data.yyyymmdd() + "999999999");
  auto c = db.open(sql);
  while (c->next()) {
    const std::string conta = c->text(0), tipo = c->text(1);
    const std::string centro = c->isNull(2) ? "" : c->text(2);
    const int32_t parceiro = c->isNull(3) ? 0 : static_cast<int32_t>(c->integer(3));
    const Currency valor = Currency::fromCents(c->integer(4));
    a.global = a.global + valor;
    for (size_t i = 0; i < pertinencias.size(); ++i)
      if (pertinencias[i](conta, tipo, centro, parceiro))
        a.codigos[i].saldo = a.codigos[i].saldo + valor;
  }
  return a;
}

std::vector<DiaDoFluxo> fluxoDiario(engine::Connection& db, DateTime de, DateTime ate,
                                    DateTime hoje) {
  const ledger::LeituraConsistente leitura(db);
  std::vector<DiaDoFluxo> dias;
  for (int64_t n = de.dayNumber(); n <= ate.dayNumber(); ++n) {
    DiaDoFluxo d;
    d.dia = DateTime::fromSeconds(n * 86400);
    dias.push_back(d);
  }
  engine::Sql sql("SELECT Data, Valor, Realizado FROM Lancamentos WHERE DataId <= ");
  sql.bind(ate.yyyymmdd() + "999999999");
  auto c = db.open(sql);
  Currency saldo;  // before `de`, then the days' movements are added in order below
  std::vector<Currency> movimento(dias.size());
  while (c->next()) {
    const std::string realizado = c->text(2);
    if (realizado == "N") continue;
    const Currency valor = Currency::fromCents(c->integer(1));
    const int64_t dia = c->isNull(0) ? 0 : DateTime::parseIso(c->text(0))->dayNumber();
    if (dia < de.dayNumber()) {
      saldo = saldo + valor;
      continue;
    }
    const size_t i = static_cast<size_t>(dia - de.dayNumber());
    DiaDoFluxo& d = dias[i];
    movimento[i] = movimento[i] + valor;
    const bool entrada = valor.sign() > 0;
    if (realizado == "S") {
      Currency& x = entrada ? d.entradasRealizadas : d.saidasRealizadas;
      x = x + valor;
    } else if (realizado == "?") {
      Currency& x = entrada ? d.entradasPrevistas : d.saidasPrevistas;
      x = x + valor;
      if (d.dia < hoje.dateOnly()) {
        d.vencido = d.vencido + valor;
        ++d.vencidos;
      }
    }
  }
  for (size_t i = 0; i < dias.size(); ++i) {
    saldo = saldo + movimento[i];
    dias[i].saldoFinal = saldo;
  }
  return dias;
}

}  // namespace fluxora::web
