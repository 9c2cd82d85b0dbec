/*
 * Gathers what the reconciliation page shows into one Dados. dadosDaConciliacao settles the
 * account and the filter first, so the form can be drawn even with no account chosen, and only
 * then asks CConciliacao for the statement lines and the balance check. The helpers turn library
 * structs into template values, nested as the page needs them: a line holds its proposals, and a
 * proposal its entry ids.
 */
#include "web/conciliacao.h"

#include "automacao/conciliacao_saida.h"
#include "fluxora/conciliacao.h"
#include "interno/relatorios.h"
#include "interno/texto.h"

namespace fluxora::web {

namespace {

using kainjow::mustache::list;

// The accounts that have statement lines.
std::vector<std::string> contasComExtrato(engine::Connection& db) {
  std::vector<std::string> r;
  auto c = db.open(engine::Sql("SELECT DISTINCT CodConta FROM LinhasDeExtrato ORDER BY CodConta"));
  while (c->next()) r.push_back(c->text(0));
  return r;
}

// The usable revenue/expense types, for the entries a line posts.
list tiposUsaveis(engine::Connection& db) {
  list l;
  auto c = db.open(engine::Sql(
      "SELECT Codigo, DesMovimentacao FROM TiposMovimentacoes WHERE Inativo = 0 AND Excluido = 0 "
      "ORDER BY Codigo"));
  while (c->next()) {
    Dados t;
    t.set("codigo", c->text(0));
    t.set("nome", c->isNull(1) ? "" : c->text(1));
    l.push_back(t);
  }
  return l;
}

list lancamentos(const std::vector<int32_t>& ids) {
  list l;
  for (int32_t id : ids) {
    Dados x;
    x.set("id", std::to_string(id));
    l.push_back(x);
  }
  return l;
}

Dados sugestao(const SugestaoDeConciliacao& s) {
  Dados x;
  x.set("tipo", s.Tipo);
  x.set("pontos", std::to_string(s.Pontos));
  x.set("motivo", s.Motivo);
  x.set("ids", automacao::listaDeIds(s.Lancamentos));
  x.set("lancamentos", lancamentos(s.Lancamentos));
  // Mustache can test whether a value is true but cannot compare text, so these two kinds also go
  // as booleans beside `tipo`.
  x.set("tarifa", s.Tipo == "tarifa");
  x.set("parcial", s.Tipo == "parcial");
  return x;
}

Dados linha(const LinhaDoExtrato& l) {
  Dados x;
  x.set("idLinha", std::to_string(l.Id));
  x.set("versao", std::to_string(l.IdConcorrencia));
  x.set("data", dataParaPessoas(l.Data));
  montante(x, "valor", l.Valor);
  x.set("descricao", l.Descricao);
  x.set("documento", l.Documento);
  x.set("situacao", l.Situacao);
  x.set("pendente", l.Situacao == "pendente");
  x.set("lancamentos", lancamentos(l.Lancamentos));
  list s;
  for (const SugestaoDeConciliacao& g : l.Sugestoes) s.push_back(sugestao(g));
  x.set("sugestoes", s);
  x.set("semSugestoes", l.Sugestoes.empty());
  return x;
}

void conferencia(Dados& d, const ConferenciaDoSaldo& c) {
  // With no bank balance `saldo` stays unset, and a mustache section on it is skipped.
  if (!c.TemSaldo) return;
  Dados x;
  x.set("data", dataParaPessoas(c.Data));
  montante(x, "banco", c.SaldoDoBanco);
  montante(x, "realizado", c.SaldoRealizado);
  montante(x, "diferenca", c.Diferenca);
  x.set("confere", c.Diferenca.isZero());
  d.set("saldo", x);
}

}  // namespace

void dadosDaConciliacao(Dados& d, engine::Connection& db, const Parametro& p) {
  // A named local, so that it lasts until the function returns and spans the reads below.
  const ledger::LeituraConsistente leitura(db);
  const std::vector<std::string> contas = contasComExtrato(db);
  FiltroDoExtrato f;
  f.CodConta = text::trim(p("conta"));
  // A single account with lines is taken as the choice. With none, or with two or more, the code
  // stays empty and the function returns early, once the form's own values are set.
  if (f.CodConta.empty() && contas.size() == 1) f.CodConta = contas.front();
  f.De = dataDoFiltro(p, "de").value_or(DateTime());
  f.Ate = dataDoFiltro(p, "ate").value_or(DateTime());
  f.Dias = inteiroDoFiltro(p, "dias", 7, 0, 366);
  list opcoes;
  for (const std::string& c : contas) {
    Dados o;
    o.set("valor", c);
    // Case is ignored, so an account typed in the address in other letters still marks its option.
    o.set("escolhida", text::equalsNoCase(c, f.CodConta));
    opcoes.push_back(o);
  }
  d.set("contas", opcoes);
  d.set("semContas", contas.empty());
  d.set("de", dataParaPessoas(f.De));
  d.set("ate", dataParaPessoas(f.Ate));
  d.set("dias", std::to_string(f.Dias));
  if (f.CodConta.empty()) return;
  const std::vector<LinhaDoExtrato> ls = CConciliacao::LinhasDoExtrato(f);
  d.set("conta", f.CodConta);
  d.set("escolhida", true);
  list linhas;
  int64_t pendentes = 0;
  for (const LinhaDoExtrato& l : ls) {
    linhas.push_back(linha(l));
    // The comparison adds 1 for a pending line and 0 for any other.
    pendentes += l.Situacao == "pendente";
  }
  d.set("linhas", linhas);
  d.set("vazio", ls.empty());
  d.set("total", std::to_string(ls.size()));
  d.set("pendentes", std::to_string(pendentes));
  d.set("tipos", tiposUsaveis(db));
  conferencia(d, CConciliacao::ConferirSaldo(f.CodConta));
}

}  // namespace fluxora::web
