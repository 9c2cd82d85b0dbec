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
  FiltroDoRazao f;
  f.ate = data;
  f.porPagina = 1;
  f.dimensao = Dimensao::global;
  a.global = lerRazao(db, f).saldoFinal;
  f.dimensao = dim;
  for (auto& s : a.codigos) {
    f.codigo = s.codigo;
    s.saldo = lerRazao(db, f).saldoFinal;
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
  sql.bind(ate.yyyymmdd() + "999999999") << " ORDER BY DataId";
  auto c = db.open(sql);
  Currency saldo;
  while (c->next()) {
    const std::string realizado = c->text(2);
    if (realizado == "N") continue;
    const Currency valor = Currency::fromCents(c->integer(1));
    saldo = saldo + valor;
    const int64_t dia = c->isNull(0) ? 0 : DateTime::parseIso(c->text(0))->dayNumber();
    if (dia < de.dayNumber()) {
      for (auto& d : dias) d.saldoFinal = saldo;
      continue;
    }
    DiaDoFluxo& d = dias[static_cast<size_t>(dia - de.dayNumber())];
    const bool entrada = valor.sign() > 0;
    if (realizado == "S") {
      (entrada ? d.entradasRealizadas : d.saidasRealizadas) =
          (entrada ? d.entradasRealizadas : d.saidasRealizadas) + valor;
    } else if (realizado == "?") {
      (entrada ? d.entradasPrevistas : d.saidasPrevistas) =
          (entrada ? d.entradasPrevistas : d.saidasPrevistas) + valor;
      if (d.dia < hoje.dateOnly()) {
        d.vencido = d.vencido + valor;
        ++d.vencidos;
      }
    }
    for (size_t i = static_cast<size_t>(dia - de.dayNumber()); i < dias.size(); ++i)
      dias[i].saldoFinal = saldo;
  }
  return dias;
}

}  // namespace fluxora::web
