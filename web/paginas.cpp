#include "web/paginas.h"

#include <httplib.h>

#include <charconv>
#include <stdexcept>

#include "comum/json.h"
#include "comum/saida.h"
#include "fluxora/errors.h"
#include "interno/relatorios.h"
#include "web/painel.h"
#include "web/razao.h"
#include "web/recursos.h"

namespace fluxora::web {

using namespace comum;

namespace {

using kainjow::mustache::list;
using kainjow::mustache::mustache;
using kainjow::mustache::partial;

constexpr int64_t kDiasPassados = 30;  // the chart also shows the last month, overdue included
constexpr int64_t kDiasDePrevisao = 90;

std::string_view recurso(const std::string& nome) {
  auto it = recursos().find(nome);
  if (it == recursos().end()) throw std::runtime_error("modelo ausente: " + nome);
  return it->second;
}

DimensaoDoSaldo dimensaoDoFiltro(const Parametro& p, DimensaoDoSaldo padrao) {
  const std::string t = p("dimensao");
  if (t.empty()) return padrao;
  if (auto d = reports::procurarDimensao(t)) return *d;
  filtroInvalido("Dimensão inválida: use conta, tipo, centro, parceiro ou global.");
}

DateTime somarDias(DateTime d, int64_t dias) {
  return DateTime::fromSeconds((d.dayNumber() + dias) * 86400);
}

// The options of a <select>, the one equal to `atual` marked.
list opcoes(std::initializer_list<std::pair<const char*, const char*>> itens,
            const std::string& atual) {
  list l;
  for (const auto& [valor, nome] : itens) {
    Dados o;
    o.set("valor", valor);
    o.set("nome", nome);
    o.set("escolhida", atual == valor);
    l.push_back(o);
  }
  return l;
}

list opcoesDeDimensao(DimensaoDoSaldo atual, bool comGlobal) {
  list l = opcoes({{"conta", "Conta"},
                   {"tipo", "Receita/despesa"},
                   {"centro", "Centro de custo"},
                   {"parceiro", "Parceiro"}},
                  reports::nomeDaDimensao(atual));
  if (comGlobal) {
    Dados g;
    g.set("valor", "global");
    g.set("nome", "Global (todos)");
    g.set("escolhida", atual == DimensaoDoSaldo::global);
    l.insert(l.begin(), g);
  }
  return l;
}

const char* classeDaSituacao(const std::string& realizado) {
  if (realizado == "S") return "realizado";
  if (realizado == "N") return "nao-realizado";
  if (realizado == "E") return "estornado";
  return "previsto";
}

// An amount as a JSON number for the chart ("-1234.56").
json::Value numero(Currency c) {
  return json::Value::number(Currency::fromCents(c.cents()).toString());
}

std::string dadosDoGrafico(const std::vector<DiaDoFluxo>& dias, DateTime hoje) {
  json::Value rotulos = json::Value::array(), saldo = json::Value::array(),
              er = json::Value::array(), ep = json::Value::array(), sr = json::Value::array(),
              sp = json::Value::array(), ev = json::Value::array(), sv = json::Value::array(),
              nv = json::Value::array(), tr = json::Value::array();
  int64_t indiceDeHoje = -1;
  for (const DiaDoFluxo& d : dias) {
    const CivilDate c = d.dia.civil();
    char r[8];
    std::snprintf(r, sizeof r, "%02d/%02d", c.day, c.month);
    if (d.dia.dayNumber() == hoje.dayNumber())
      indiceDeHoje = static_cast<int64_t>(rotulos.items().size());
    rotulos.push(json::Value::string(r));
    saldo.push(numero(d.saldoFinal));
    er.push(numero(d.entradasRealizadas));
    sr.push(numero(d.saidasRealizadas));
    // What is overdue is drawn apart from what is still to come, inflows apart from outflows.
    ep.push(numero(d.entradasPrevistas - d.entradasVencidas));
    sp.push(numero(d.saidasPrevistas - d.saidasVencidas));
    ev.push(numero(d.entradasVencidas));
    sv.push(numero(d.saidasVencidas));
    nv.push(json::Value::number(d.vencidos));
    tr.push(numero(d.transferencias));
  }
  json::Value g = json::Value::object();
  g.set("rotulos", std::move(rotulos));
  g.set("saldo", std::move(saldo));
  g.set("entradasRealizadas", std::move(er));
  g.set("entradasPrevistas", std::move(ep));
  g.set("saidasRealizadas", std::move(sr));
  g.set("saidasPrevistas", std::move(sp));
  g.set("entradasVencidas", std::move(ev));
  g.set("saidasVencidas", std::move(sv));
  g.set("vencidos", std::move(nv));
  g.set("transferencias", std::move(tr));
  g.set("hoje", json::Value::number(indiceDeHoje));
  return json::dump(g);
}

std::string consulta(std::initializer_list<std::pair<const char*, std::string>> pares) {
  std::string q;
  for (const auto& [k, v] : pares) {
    if (v.empty()) continue;
    q += q.empty() ? "?" : "&";
    q += k;
    q += "=" + httplib::detail::encode_query_param(v);
  }
  return q;
}

std::string linkDoRazao(DimensaoDoSaldo dim, const std::string& codigo) {
  return "/razao" + consulta({{"dimensao", reports::nomeDaDimensao(dim)}, {"codigo", codigo}});
}

list linhasDaArvore(const ArvoreDoPainel& a, DimensaoDoSaldo dim) {
  list l;
  for (const SaldoNaArvore& s : a.codigos) {
    Dados d;
    d.set("razao", linkDoRazao(dim, s.codigo));
    d.set("codigo", s.codigo);
    d.set("nome", s.nome);
    if (!s.situacao.empty()) d.set("situacao", s.situacao);
    d.set("nivel", std::to_string(std::min(s.nivel, 6)));
    montante(d, "saldo", s.saldo);
    l.push_back(d);
  }
  return l;
}

list listaDeCadastros(engine::Connection& db, DimensaoDoSaldo dim, bool soUsaveis) {
  list l;
  for (const Cadastro& m : lerCadastros(db, dim)) {
    if (soUsaveis && !m.situacao.empty()) continue;
    Dados d;
    d.set("codigo", m.codigo);
    d.set("nome", m.nome);
    d.set("situacao", m.situacao.empty() ? "ativo" : m.situacao);
    d.set("usavel", m.situacao.empty());
    d.set("sentido", m.sentido.empty() ? "entradas e saídas" : m.sentido);
    l.push_back(d);
  }
  return l;
}

const char* nomeDaAcao(int64_t acao) {
  switch (acao) {
    case 1:
      return "lançamento";
    case 3:
      return "exclusão";
    case 4:
      return "baixa total";
    case 5:
      return "baixa como não realizado";
    case 6:
      return "estorno";
    case 9:
      return "baixa parcial";
  }
  return "alteração";
}

}  // namespace

[[noreturn]] void filtroInvalido(const std::string& texto) {
  throw FluxoraError(5, texto);
}

std::optional<DateTime> dataDoFiltro(const Parametro& p, const char* nome) {
  const std::string t = p(nome);
  if (t.empty()) return std::nullopt;
  if (auto d = DateTime::parse(t)) return d->dateOnly();
  filtroInvalido(std::string("Data inválida em '") + nome + "': use dd/mm/aaaa ou aaaa-mm-dd.");
}

int inteiroDoFiltro(const Parametro& p, const char* nome, int padrao, int minimo, int maximo) {
  const std::string t = p(nome);
  if (t.empty()) return padrao;
  int n = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (erro != std::errc() || fim != t.data() + t.size() || n < minimo || n > maximo)
    filtroInvalido(std::string("Número inválido em '") + nome + "'.");
  return n;
}

void montante(Dados& d, const char* nome, Currency c) {
  d.set(nome, comum::valorBr(c));
  d.set(std::string(nome) + "Negativo", c.sign() < 0);
}

std::string dataParaPessoas(DateTime d) {
  return d.isZero() ? "" : comum::dataBr(d);
}

std::string renderizar(const std::string& modelo, const Dados& dados) {
  mustache pagina{std::string(recurso("pagina.mustache"))};
  const std::string conteudo(recurso(modelo + ".mustache"));
  Dados d = dados;
  d.set("conteudo", partial([conteudo] { return conteudo; }));
  std::string html = pagina.render(d);
  if (!pagina.is_valid())
    throw std::runtime_error("modelo " + modelo + ": " + pagina.error_message());
  return html;
}

void dadosDoPainel(Dados& d, engine::Connection& db, DateTime hoje) {
  const ledger::LeituraConsistente leitura(db);
  d.set("hoje", dataParaPessoas(hoje));
  const ArvoreDoPainel contas = arvoreDeSaldos(db, DimensaoDoSaldo::conta, hoje);
  d.set("contas", linhasDaArvore(contas, DimensaoDoSaldo::conta));
  montante(d, "saldoGlobal", contas.global);
  const DateTime de = somarDias(hoje, -kDiasPassados), ate = somarDias(hoje, kDiasDePrevisao);
  const std::vector<DiaDoFluxo> dias = fluxoDiario(db, de, ate, hoje);
  d.set("inicioDoGrafico", dataParaPessoas(de));
  d.set("fimDoGrafico", dataParaPessoas(ate));
  montante(d, "saldoPrevisto", dias.back().saldoFinal);
  d.set("dadosDoGrafico", dadosDoGrafico(dias, hoje));
  engine::Sql vencidos(
      "SELECT count(*), coalesce(sum(CASE WHEN Valor > 0 THEN Valor ELSE 0 END), 0), "
      "coalesce(sum(CASE WHEN Valor < 0 THEN Valor ELSE 0 END), 0) FROM Lancamentos WHERE "
      "Realizado = '?' AND Data < ");
  vencidos.bind(hoje.isoDate());
  auto c = db.open(vencidos);
  c->next();
  d.set("vencidos", std::to_string(c->integer(0)));
  d.set("temVencidos", c->integer(0) > 0);
  montante(d, "entradasVencidas", Currency::fromCents(c->integer(1)));
  montante(d, "saidasVencidas", Currency::fromCents(c->integer(2)));
}

void dadosDoRazao(Dados& d, engine::Connection& db, const Parametro& p) {
  FiltroDoRazao f;
  f.dimensao = dimensaoDoFiltro(p, DimensaoDoSaldo::global);
  f.codigo = p("codigo");
  reports::FiltroDeCodigo::informado(f.dimensao, f.codigo);  // a missing code is refused first
  f.de = dataDoFiltro(p, "de");
  f.ate = dataDoFiltro(p, "ate");
  f.situacao = p("situacao");
  if (!f.situacao.empty() && f.situacao != "?" && f.situacao != "S" && f.situacao != "N" &&
      f.situacao != "E")
    filtroInvalido("Situação inválida: use ?, S, N ou E.");
  f.pagina = inteiroDoFiltro(p, "pagina", 1, 1, 1000000);
  const Razao r = lerRazao(db, f);

  d.set("dimensoes", opcoesDeDimensao(f.dimensao, true));
  d.set("codigo", f.codigo);
  d.set("de", f.de ? f.de->isoDate() : "");
  d.set("ate", f.ate ? f.ate->isoDate() : "");
  d.set("situacoes", opcoes({{"", "Todas"},
                             {"?", "Previstos"},
                             {"S", "Realizados"},
                             {"N", "Não realizados"},
                             {"E", "Estornados"}},
                            f.situacao));
  const std::string titulo =
      f.dimensao == DimensaoDoSaldo::global ? "Saldo global" : "Saldo " + f.codigo;
  d.set("tituloDoSaldo", titulo);
  montante(d, "saldoAnterior", r.saldoAnterior);
  list linhas;
  for (const LinhaDoRazao& l : r.linhas) {
    Dados x;
    x.set("id", std::to_string(l.id));
    x.set("data", dataParaPessoas(l.data));
    x.set("conta", l.conta);
    x.set("tipo", l.tipo);
    x.set("centro", l.centro);
    x.set("parceiro", l.parceiro ? std::to_string(l.parceiro) : "");
    x.set("historico", l.historico);
    x.set("documento", l.documento);
    montante(x, "valor", l.valor);
    montante(x, "saldo", l.saldo);
    x.set("pago", l.valorPago.isZero() ? "" : comum::valorBr(l.valorPago));
    x.set("situacao", reports::situacaoDoLancamento(l.realizado));
    x.set("classe", classeDaSituacao(l.realizado));
    x.set("transferencia", l.transferencia != 0);
    linhas.push_back(x);
  }
  d.set("linhas", linhas);
  d.set("vazio", r.linhas.empty());
  d.set("total", std::to_string(r.total));
  d.set("pagina", std::to_string(f.pagina));
  d.set("paginas", std::to_string(r.paginas));
  auto link = [&](int pagina) {
    return "/razao" + consulta({{"dimensao", f.dimensao == DimensaoDoSaldo::global
                                                 ? ""
                                                 : reports::nomeDaDimensao(f.dimensao)},
                                {"codigo", f.codigo},
                                {"de", p("de")},
                                {"ate", p("ate")},
                                {"situacao", f.situacao},
                                {"pagina", pagina > 1 ? std::to_string(pagina) : ""}});
  };
  if (f.pagina > 1) d.set("anterior", link(f.pagina - 1));
  if (f.pagina < r.paginas) d.set("proxima", link(f.pagina + 1));
}

void dadosDosSaldos(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje) {
  const DateTime data = dataDoFiltro(p, "data").value_or(hoje);
  const DimensaoDoSaldo dim = dimensaoDoFiltro(p, DimensaoDoSaldo::conta);
  if (dim == DimensaoDoSaldo::global) filtroInvalido("Escolha conta, tipo, centro ou parceiro.");
  const int nivel = inteiroDoFiltro(p, "nivel", 0, 0, 99);
  ArvoreDoPainel a = arvoreDeSaldos(db, dim, data);
  if (nivel > 0) {
    std::vector<SaldoNaArvore> rasos;
    for (auto& s : a.codigos)
      if (s.nivel <= nivel) rasos.push_back(std::move(s));
    a.codigos = std::move(rasos);
  }
  d.set("data", data.isoDate());
  d.set("dataParaPessoas", dataParaPessoas(data));
  d.set("nivel", nivel ? std::to_string(nivel) : "");
  d.set("dimensoes", opcoesDeDimensao(dim, false));
  d.set("codigos", linhasDaArvore(a, dim));
  d.set("vazio", a.codigos.empty());
  montante(d, "global", a.global);
}

void dadosDoLancamento(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje) {
  const int id = inteiroDoFiltro(p, "id", 0, 1, 999999999);
  const ledger::LeituraConsistente leitura(db);
  engine::Sql sql(
      "SELECT Id, Data, DataReferencia, DataVencimento, CodConta, CodRecDesp, CodCentroCusto, "
      "IdParceiroComl, Documento, Historico, Valor, ValorPago, Realizado, Transferencia, Estorno, "
      "Estornado, IdConcorrencia, SaldoConta, SaldoGlobal, IdUsuario FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t(id));
  auto c = db.open(sql);
  d.set("id", std::to_string(id));
  d.set("hoje", hoje.isoDate());
  if (!c->next()) {
    d.set("ausente", true);
    return;
  }
  auto data = [&](int i) {
    return c->isNull(i) ? std::string()
                        : dataParaPessoas(DateTime::parseIso(c->text(i)).value_or(DateTime()));
  };
  auto texto = [&](int i) { return c->isNull(i) ? std::string() : c->text(i); };
  d.set("encontrado", true);
  d.set("data", data(1));
  d.set("dataReferencia", data(2));
  d.set("dataVencimento", data(3));
  d.set("conta", texto(4));
  d.set("razaoDaConta", linkDoRazao(DimensaoDoSaldo::conta, texto(4)));
  d.set("tipo", texto(5));
  d.set("centro", texto(6));
  d.set("parceiro", texto(7));
  d.set("documento", texto(8));
  d.set("historico", texto(9));
  montante(d, "valor", Currency::fromCents(c->integer(10)));
  d.set("valorParaDigitar", comum::valorBr(Currency::fromCents(c->integer(10))));
  montante(d, "valorPago", Currency::fromCents(c->integer(11)));
  const std::string realizado = texto(12);
  d.set("situacao", reports::situacaoDoLancamento(realizado));
  d.set("classe", classeDaSituacao(realizado));
  d.set("aberto", realizado == "?");
  d.set("transferencia", c->integer(13) != 0);
  d.set("idConcorrencia", std::to_string(c->integer(16)));
  montante(d, "saldoConta", Currency::fromCents(c->integer(17)));
  montante(d, "saldoGlobal", Currency::fromCents(c->integer(18)));
  d.set("tiposDeBaixa", opcoes({{"1", "Total"}, {"2", "Parcial"}, {"3", "Não realizado"}}, "1"));

  engine::Sql h(
      "SELECT DataHora, DesUsuario, IdAcao, Valor, ValorPago, Realizado, Historico FROM "
      "HistoricosDeLancamentos WHERE Id = ");
  h.bind(int64_t(id)) << " ORDER BY IdHistorico";
  auto hc = db.open(h);
  list historico;
  while (hc->next()) {
    Dados x;
    const auto quando = hc->isNull(0) ? std::optional<DateTime>() : DateTime::parseIso(hc->text(0));
    x.set("quando", quando ? quando->shortBr() : "");
    x.set("quem", hc->isNull(1) ? "" : hc->text(1));
    x.set("acao", nomeDaAcao(hc->integer(2)));
    montante(x, "valor", Currency::fromCents(hc->integer(3)));
    x.set("pago", comum::valorBr(Currency::fromCents(hc->integer(4))));
    x.set("situacao", reports::situacaoDoLancamento(hc->isNull(5) ? "?" : hc->text(5)));
    x.set("historico", hc->isNull(6) ? "" : hc->text(6));
    historico.push_back(x);
  }
  d.set("historicos", historico);
}

void dadosDeLancar(Dados& d, engine::Connection& db, DateTime hoje) {
  const ledger::LeituraConsistente leitura(db);
  d.set("hoje", hoje.isoDate());
  d.set("contas", listaDeCadastros(db, DimensaoDoSaldo::conta, true));
  d.set("tipos", listaDeCadastros(db, DimensaoDoSaldo::recDesp, true));
  d.set("centros", listaDeCadastros(db, DimensaoDoSaldo::centro, true));
  d.set("parceiros", listaDeCadastros(db, DimensaoDoSaldo::parceiro, true));
}

void dadosDosCadastros(Dados& d, engine::Connection& db) {
  const ledger::LeituraConsistente leitura(db);
  d.set("contas", listaDeCadastros(db, DimensaoDoSaldo::conta, false));
  d.set("tipos", listaDeCadastros(db, DimensaoDoSaldo::recDesp, false));
  d.set("centros", listaDeCadastros(db, DimensaoDoSaldo::centro, false));
  d.set("parceiros", listaDeCadastros(db, DimensaoDoSaldo::parceiro, false));
}

}  // namespace fluxora::web
