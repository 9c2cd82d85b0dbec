/*
 * Turns ledger data into the values the mustache templates show. The dados... functions read the
 * request's filters, where the page has them, query the database and fill a Dados with finished
 * text, lists and flags; renderizar then sets the page's own template inside the common one. Bad
 * filters end in filtroInvalido, so they reach the caller as a FluxoraError, while a missing or
 * broken template is a runtime_error. Nothing is kept between calls: what a page needs is read
 * again each time.
 */
#include "web/paginas.h"

#include <httplib.h>

#include <charconv>
#include <map>
#include <stdexcept>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "comum/json.h"
#include "comum/saida.h"
#include "fluxora/errors.h"
#include "interno/relatorios.h"
#include "interno/texto.h"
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

// An empty parameter means the page's own default, while an unknown name is refused. No return
// follows the last call because filtroInvalido never returns.
DimensaoDoSaldo dimensaoDoFiltro(const Parametro& p, DimensaoDoSaldo padrao) {
  const std::string t = p("dimensao");
  if (t.empty()) return padrao;
  if (auto d = reports::procurarDimensao(t)) return *d;
  filtroInvalido("Dimensão inválida: use conta, tipo, centro, parceiro ou global.");
}

// Counts in whole days, so month and year ends need no special care and any time of day in `d` is
// dropped: day number 100 with -30 gives 70 * 86400 = 6048000 seconds.
DateTime somarDias(DateTime d, int64_t dias) {
  return DateTime::fromSeconds((d.dayNumber() + dias) * 86400);
}

Dados opcao(const std::string& valor, const std::string& nome, bool escolhida) {
  Dados o;
  o.set("valor", valor);
  o.set("nome", nome);
  o.set("escolhida", escolhida);
  return o;
}

// The options of a <select>, the one equal to `atual` marked.
list opcoes(std::initializer_list<std::pair<const char*, const char*>> itens,
            const std::string& atual) {
  list l;
  for (const auto& [valor, nome] : itens) l.push_back(opcao(valor, nome, atual == valor));
  return l;
}

// The dimensions that have master rows, and their names for people.
constexpr DimensaoDoSaldo kDimensoesComCadastro[] = {
    DimensaoDoSaldo::conta, DimensaoDoSaldo::recDesp, DimensaoDoSaldo::centro,
    DimensaoDoSaldo::parceiro};

const char* nomeParaPessoas(DimensaoDoSaldo dim) {
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return "Conta";
    case DimensaoDoSaldo::recDesp:
      return "Receita/despesa";
    case DimensaoDoSaldo::centro:
      return "Centro de custo";
    case DimensaoDoSaldo::parceiro:
      return "Parceiro";
    default:
      return "Global (todos)";
  }
}

// The register takes the global choice; the balances page passes false, since it refuses that
// dimension.
list opcoesDeDimensao(DimensaoDoSaldo atual, bool comGlobal) {
  list l;
  if (comGlobal)
    l.push_back(opcao("global", nomeParaPessoas(DimensaoDoSaldo::global),
                      atual == DimensaoDoSaldo::global));
  for (DimensaoDoSaldo dim : kDimensoesComCadastro)
    l.push_back(opcao(reports::nomeDaDimensao(dim), nomeParaPessoas(dim), atual == dim));
  return l;
}

// The states the register filters by: the choice's name, the rows it shows in the plural, and
// whether they count in the balances (a row settled as not realised counts in none).
struct Situacao {
  const char *codigo, *nome, *plural;
  bool conta;
};
// Both the filter's check and its options are read from this table, so a state added here appears
// in both. The text of the refusal and classeDaSituacao name the states on their own and must be
// changed along with it.
constexpr Situacao kSituacoes[] = {{"?", "Previstos", "previstos", true},
                                   {"S", "Realizados", "realizados", true},
                                   {"N", "Não realizados", "não realizados", false},
                                   {"E", "Estornados", "estornados", true}};

// The state chosen, null for every state.
const Situacao* situacaoDoFiltro(const std::string& codigo) {
  if (codigo.empty()) return nullptr;
  // The match is exact, so a small "s" is refused. The pointer returned stays valid because the
  // table is static.
  for (const Situacao& s : kSituacoes)
    if (codigo == s.codigo) return &s;
  filtroInvalido("Situação inválida: use ?, S, N ou E.");
}

list opcoesDeSituacao(const std::string& atual) {
  list l;
  l.push_back(opcao("", "Todas", atual.empty()));
  for (const Situacao& s : kSituacoes) l.push_back(opcao(s.codigo, s.nome, atual == s.codigo));
  return l;
}

// What the balance column of a register filtered by state holds.
std::string sobreOSaldo(const Situacao& s, const std::string& titulo) {
  // For a state that counts in no balance there is no column to explain, so the text says how to
  // get one instead.
  if (!s.conta)
    return "Os não realizados não contam em nenhum saldo: sem o filtro de situação, a última "
           "coluna traz o saldo de todos os lançamentos.";
  return "A coluna “" + titulo + "” soma só os " + s.plural + " mostrados, a partir dos " +
         s.plural +
         " anteriores ao período: não é o saldo de todos os lançamentos, que ela traz sem o "
         "filtro de situação.";
}

DateTime inicioDoMes(DateTime d) {
  return reports::inicioDoPeriodo(d, reports::Periodicidade::mes);
}

// The last day of the month that holds `d`.
DateTime fimDoMes(DateTime d) {
  // Going to the next month and back one day avoids knowing month lengths: 10 February 2024 gives
  // 1 February, then 1 March, then 29 February.
  return reports::diaAnterior(reports::proximoPeriodo(inicioDoMes(d), reports::Periodicidade::mes));
}

// A dimension's master rows (the library's master lists), and the way the pages name a code:
// "3 · CLIENTE ALFA LTDA (MATRIZ)", a code without a master row as it is.
struct Cadastros {
  std::vector<Cadastro> linhas;
  std::map<std::string, std::string> nomes;  // by code

  std::string nomeDoCodigo(const std::string& codigo) const {
    auto it = nomes.find(codigo);
    return it == nomes.end() ? codigo : codigo + " · " + it->second;
  }
};

// Reads the rows once for two uses: in order for the lists, and by code for the names. Should a
// code repeat, emplace keeps the first name.
Cadastros cadastros(engine::Connection& db, DimensaoDoSaldo dim) {
  Cadastros c;
  c.linhas = lerCadastros(db, dim);
  for (const Cadastro& m : c.linhas) c.nomes.emplace(m.codigo, m.nome);
  return c;
}

const char* classeDaSituacao(const std::string& realizado) {
  if (realizado == "S") return "realizado";
  if (realizado == "N") return "nao-realizado";
  if (realizado == "E") return "estornado";
  // An open forecast ("?") ends here, and so does any state not tested above.
  return "previsto";
}

// An amount as a JSON number for the chart ("-1234.56").
json::Value numero(Currency c) {
  return json::Value::number(Currency::fromCents(c.cents()).toString());
}

// Builds parallel arrays: position i in each one belongs to the same day. Every array therefore
// gets exactly one push per turn of the loop, and a series added later must do the same or the
// chart's days shift.
std::string dadosDoGrafico(const std::vector<DiaDoFluxo>& dias, DateTime hoje) {
  json::Value rotulos = json::Value::array(), saldo = json::Value::array(),
              er = json::Value::array(), ep = json::Value::array(), sr = json::Value::array(),
              sp = json::Value::array(), ev = json::Value::array(), sv = json::Value::array(),
              nv = json::Value::array(), tr = json::Value::array();
  // Stays -1 when `hoje` is not among the days. With one row per day starting 30 days back, today
  // lands at index 30.
  int64_t indiceDeHoje = -1;
  for (const DiaDoFluxo& d : dias) {
    const CivilDate c = d.dia.civil();
    char r[8];
    std::snprintf(r, sizeof r, "%02d/%02d", c.day, c.month);
    // Must come before this day's label is pushed: the number of labels so far is the index this
    // day is about to take.
    if (d.dia.dayNumber() == hoje.dayNumber())
      indiceDeHoje = static_cast<int64_t>(rotulos.items().size());
    rotulos.push(json::Value::string(r));
    saldo.push(numero(d.saldoFinal));
    er.push(numero(d.entradasRealizadas));
    sr.push(numero(d.saidasRealizadas));
    // What is overdue is drawn apart from what is still to come, inflows apart from outflows.
    ep.push(numero(d.entradasPrevistas - d.entradasVencidas));
    sp.push(numero(d.saidasPrevistas - d.saidasVencidas));
    // The overdue parts taken out above return here as series of their own, so nothing is lost or
    // counted twice: 500,00 forecast with 120,00 overdue gives 380,00 in `ep` and 120,00 in `ev`.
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

// Builds a query string, leaving out pairs with an empty value: an empty `dimensao` and a `codigo`
// of 3 give "?codigo=3", and all empty gives "". Only the values are encoded, so the keys must be
// plain names.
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

// Carries no period, so the register opens on the current month.
std::string linkDoRazao(DimensaoDoSaldo dim, const std::string& codigo) {
  return "/razao" + consulta({{"dimensao", reports::nomeDaDimensao(dim)}, {"codigo", codigo}});
}

// The register of `f`'s code and state over a period, at a page. The period always goes along,
// empty for none: a register without one opens on the current month.
std::string enderecoDoRazao(const FiltroDoRazao& f, std::optional<DateTime> de,
                            std::optional<DateTime> ate, int pagina) {
  std::string q =
      consulta({{"dimensao",
                 f.dimensao == DimensaoDoSaldo::global ? "" : reports::nomeDaDimensao(f.dimensao)},
                {"codigo", f.codigo},
                {"situacao", f.situacao},
                {"pagina", pagina > 1 ? std::to_string(pagina) : ""}});
  // consulta drops empty values, but `de` and `ate` must appear even when empty, so they are
  // joined by hand. With no other filter the result is "/razao?de=&ate=", which shows the whole
  // period rather than this month. Page 1 is left out, being the default.
  q += q.empty() ? "?" : "&";
  return "/razao" + q + "de=" + (de ? de->isoDate() : "") + "&ate=" + (ate ? ate->isoDate() : "");
}

// The register's heading: whose rows, over which period.
std::string oQueSeMostra(const FiltroDoRazao& f, const Cadastros* doCodigo) {
  std::string t = f.dimensao == DimensaoDoSaldo::global
                      ? "Todos os lançamentos"
                      : std::string(nomeParaPessoas(f.dimensao)) + " " +
                            doCodigo->nomeDoCodigo(text::trim(f.codigo)) +
                            (f.dimensao == DimensaoDoSaldo::parceiro ? "" : ", com os subcódigos");
  if (f.de && f.ate) return t + ", de " + dataParaPessoas(*f.de) + " a " + dataParaPessoas(*f.ate);
  if (f.de) return t + ", desde " + dataParaPessoas(*f.de);
  if (f.ate) return t + ", até " + dataParaPessoas(*f.ate);
  return t + ", em todo o período";
}

list linhasDaArvore(const ArvoreDoPainel& a, DimensaoDoSaldo dim) {
  list l;
  for (const SaldoNaArvore& s : a.codigos) {
    Dados d;
    d.set("razao", linkDoRazao(dim, s.codigo));
    d.set("codigo", s.codigo);
    d.set("nome", s.nome);
    // Set only when there is something to say, so that the template can skip it as a section.
    if (!s.situacao.empty()) d.set("situacao", s.situacao);
    // Levels deeper than 6 share the value 6, so the page needs styles for a limited number of
    // them: level 8 goes out as "6".
    d.set("nivel", std::to_string(std::min(s.nivel, 6)));
    montante(d, "saldo", s.saldo);
    l.push_back(d);
  }
  return l;
}

// An empty `situacao` on a master row means it can be used. With `soUsaveis` the other rows are
// dropped; without it they stay, with `usavel` false and their state shown, while a usable row
// reads "ativo".
list listaDeCadastros(const std::vector<Cadastro>& v, bool soUsaveis) {
  list l;
  for (const Cadastro& m : v) {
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

list listaDeCadastros(engine::Connection& db, DimensaoDoSaldo dim, bool soUsaveis) {
  return listaDeCadastros(lerCadastros(db, dim), soUsaveis);
}

// The codes of every dimension with master rows, for the register's code field to offer.
list listasDeCodigos(const std::map<DimensaoDoSaldo, Cadastros>& todos) {
  list l;
  for (const auto& [dim, c] : todos) {
    Dados x;
    // This id has to match the `listaDoCodigo` that dadosDoRazao sets, which is how the code field
    // finds the list of its dimension.
    x.set("id", std::string("codigos-") + reports::nomeDaDimensao(dim));
    x.set("codigos", listaDeCadastros(c.linhas, false));
    l.push_back(x);
  }
  return l;
}

// Which operations an entry's page offers, by its state, as the library accepts them: only an open
// forecast is settled (a transfer's half never in part), one settled as not realised is not
// reversed, and a reversed entry or a counter-entry is neither reversed nor deleted.
void operacoesDoLancamento(Dados& d, const std::string& realizado, bool transferencia) {
  const bool aberto = realizado == "?", estornado = realizado == "E";
  d.set("podeBaixar", aberto);
  if (aberto) {
    d.set("tiposDeBaixa",
          transferencia ? opcoes({{"1", "Total"}, {"3", "Não realizado"}}, "1")
                        : opcoes({{"1", "Total"}, {"2", "Parcial"}, {"3", "Não realizado"}}, "1"));
  } else {
    d.set("semBaixa", estornado ? "Lançamento estornado (ou estorno de outro): não se baixa."
                      : realizado == "N" ? "Já baixado como não realizado: não conta nos saldos."
                                         : "Já realizado: não há o que baixar.");
  }
  // Put together, "?" can be settled, reversed and deleted, "S" reversed and deleted, "N" only
  // deleted, and "E" none of these. The page only hides or shows the operations by these flags.
  d.set("podeEstornar", aberto || realizado == "S");
  d.set("podeExcluir", !estornado);
}

// What was paid, for people; nothing where nothing was (the library never writes it).
std::string pagoParaPessoas(Currency pago) {
  return pago.isZero() ? "" : comum::valorBr(pago);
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
  // Any code not listed, such as 2 or 7, reads as a plain change, so a new action still gets a
  // name in the history.
  return "alteração";
}

}  // namespace

// Being noreturn, it can end a function that returns a value without a return after it.
[[noreturn]] void filtroInvalido(const std::string& texto) {
  throw FluxoraError(5, texto);
}

// A missing or blank parameter gives nullopt, and the caller decides what that means: today for
// the balances, an open end for the register. A date that cannot be read is turned from
// UsoIncorreto into the FluxoraError used for other bad filters.
std::optional<DateTime> dataDoFiltro(const Parametro& p, const char* nome) {
  const std::string t = p(nome);
  if (text::trim(t).empty()) return std::nullopt;
  try {
    return comum::lerData(t, std::string("'") + nome + "'");
  } catch (const comum::UsoIncorreto& e) {
    filtroInvalido(frase(e.what()));
  }
}

std::string frase(const std::string& recusa) {
  std::string f = recusa;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // accented UTF-8 bytes can be where char is signed.
  if (!f.empty()) f[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
  return f + ".";
}

// `padrao` is returned without a range check: dadosDoLancamento passes 0 with a minimum of 1, so a
// missing id goes on to look for entry 0, while a typed 0 is refused.
int inteiroDoFiltro(const Parametro& p, const char* nome, int padrao, int minimo, int maximo) {
  const std::string t = p(nome);
  if (t.empty()) return padrao;
  int n = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text must be the number: "12x" stops before the end, " 7" fails because from_chars
  // skips no spaces, and a value too large for an int comes back as an error.
  if (erro != std::errc() || fim != t.data() + t.size() || n < minimo || n > maximo)
    filtroInvalido(std::string("Número inválido em '") + nome + "'.");
  return n;
}

// Sets two values, since a template cannot test a sign: for `valor` at -12,50 it sets "valor" to
// the text and "valorNegativo" to true. Zero is not negative.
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
  // The page template pulls in "conteudo" as a partial while it renders. The lambda holds its own
  // copy of the text, and the value goes into a copy of `dados`, leaving the caller's untouched.
  d.set("conteudo", partial([conteudo] { return conteudo; }));
  std::string html = pagina.render(d);
  // Checked after rendering because the partial is parsed only then, so an error in the inner
  // template shows up here too.
  if (!pagina.is_valid())
    throw std::runtime_error("modelo " + modelo + ": " + pagina.error_message());
  return html;
}

void dadosDoPainel(Dados& d, engine::Connection& db, DateTime hoje) {
  // Spans the reads below, so the tree, the chart and the overdue totals of one page belong
  // together.
  const ledger::LeituraConsistente leitura(db);
  d.set("hoje", dataParaPessoas(hoje));
  const ArvoreDoPainel contas = arvoreDeSaldos(db, DimensaoDoSaldo::conta, hoje);
  d.set("contas", linhasDaArvore(contas, DimensaoDoSaldo::conta));
  montante(d, "saldoGlobal", contas.global);
  const DateTime de = somarDias(hoje, -kDiasPassados), ate = somarDias(hoje, kDiasDePrevisao);
  const std::vector<DiaDoFluxo> dias = fluxoDiario(db, de, ate, hoje);
  d.set("inicioDoGrafico", dataParaPessoas(de));
  d.set("fimDoGrafico", dataParaPessoas(ate));
  // The balance at the end of the last day in the window. The window must give at least one day,
  // as back() on an empty vector is undefined.
  montante(d, "saldoPrevisto", dias.back().saldoFinal);
  d.set("dadosDoGrafico", dadosDoGrafico(dias, hoje));
  // Forecasts dated strictly before today, with inflows and outflows summed apart: amounts of
  // 10000, -3000 and -2000 cents give 3, 10000 and -5000. The coalesce turns the NULL that sum
  // gives over no rows into 0.
  engine::Sql vencidos(
      "SELECT count(*), coalesce(sum(CASE WHEN Valor > 0 THEN Valor ELSE 0 END), 0), "
      "coalesce(sum(CASE WHEN Valor < 0 THEN Valor ELSE 0 END), 0) FROM Lancamentos WHERE "
      "Realizado = '?' AND Data < ");
  vencidos.bind(hoje.isoDate());
  auto c = db.open(vencidos);
  // An aggregate without GROUP BY yields exactly one row, so the result needs no test.
  c->next();
  d.set("vencidos", std::to_string(c->integer(0)));
  // Leads to the same rows as the count: %3F is the encoded "?", the start is open, and the end is
  // yesterday because the query leaves today out.
  d.set("razaoDosVencidos", "/razao?situacao=%3F&de=&ate=" + reports::diaAnterior(hoje).isoDate());
  d.set("temVencidos", c->integer(0) > 0);
  montante(d, "entradasVencidas", Currency::fromCents(c->integer(1)));
  montante(d, "saidasVencidas", Currency::fromCents(c->integer(2)));
}

void dadosDoRazao(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje) {
  FiltroDoRazao f;
  f.dimensao = dimensaoDoFiltro(p, DimensaoDoSaldo::global);
  f.codigo = p("codigo");
  // Called only for its refusal; the result is not used.
  reports::FiltroDeCodigo::informado(f.dimensao, f.codigo);  // a missing code is refused first
  // The month is the default only when neither end was given. With just one of them the other end
  // stays open, so `ate` alone shows everything up to that day.
  if (!p.informado("de") && !p.informado("ate")) {
    f.de = inicioDoMes(hoje);  // a register opens on this month, with the balance before it
    f.ate = fimDoMes(*f.de);
  } else {
    f.de = dataDoFiltro(p, "de");
    f.ate = dataDoFiltro(p, "ate");
  }
  f.situacao = p("situacao");
  const Situacao* situacao = situacaoDoFiltro(f.situacao);
  f.pagina = inteiroDoFiltro(p, "pagina", 1, 1, 1000000);
  const Razao r = lerRazao(db, f);

  // The four dimensions are read once and serve three uses: the code lists, the heading and the
  // partner names in the rows. The references taken from the map stay valid because nothing is
  // removed from it.
  std::map<DimensaoDoSaldo, Cadastros> todos;
  for (DimensaoDoSaldo dim : kDimensoesComCadastro) todos.emplace(dim, cadastros(db, dim));
  const Cadastros& parceiros = todos.at(DimensaoDoSaldo::parceiro);
  d.set("dimensoes", opcoesDeDimensao(f.dimensao, true));
  d.set("codigo", f.codigo);
  d.set("listas", listasDeCodigos(todos));
  if (f.dimensao != DimensaoDoSaldo::global)
    d.set("listaDoCodigo", std::string("codigos-") + reports::nomeDaDimensao(f.dimensao));
  d.set("de", f.de ? dataParaPessoas(*f.de) : "");
  d.set("ate", f.ate ? dataParaPessoas(*f.ate) : "");
  d.set("situacoes", opcoesDeSituacao(f.situacao));
  d.set("oQueSeMostra",
        oQueSeMostra(f, f.dimensao == DimensaoDoSaldo::global ? nullptr : &todos.at(f.dimensao)));
  const std::string saldo =
      f.dimensao == DimensaoDoSaldo::global ? "Saldo global" : "Saldo " + f.codigo;
  // For code 1.2 filtered by forecasts this gives "Saldo 1.2 dos previstos", and the same title is
  // quoted in the note on the column.
  const std::string titulo = situacao ? saldo + " dos " + situacao->plural : saldo;
  // The balance column is left out only under the filter for entries not realised, which count in
  // no balance.
  d.set("comSaldo", !situacao || situacao->conta);
  d.set("tituloDoSaldo", titulo);
  if (situacao) d.set("sobreOSaldo", sobreOSaldo(*situacao, titulo));
  montante(d, "saldoAnterior", r.saldoAnterior);
  list linhas;
  for (const LinhaDoRazao& l : r.linhas) {
    Dados x;
    x.set("id", std::to_string(l.id));
    x.set("data", dataParaPessoas(l.data));
    x.set("conta", l.conta);
    x.set("tipo", l.tipo);
    x.set("centro", l.centro);
    // A partner of 0 means the entry has none, so the value is left unset.
    if (l.parceiro) x.set("parceiro", parceiros.nomeDoCodigo(std::to_string(l.parceiro)));
    x.set("historico", l.historico);
    x.set("documento", l.documento);
    montante(x, "valor", l.valor);
    montante(x, "saldo", l.saldo);
    x.set("pago", pagoParaPessoas(l.valorPago));
    x.set("situacao", reports::situacaoDoLancamento(l.realizado));
    x.set("classe", classeDaSituacao(l.realizado));
    x.set("transferencia", l.transferencia != 0);
    linhas.push_back(x);
  }
  d.set("linhas", linhas);
  d.set("vazio", r.linhas.empty());
  d.set("total", comum::contagem(r.total, "lançamento", "lançamentos"));
  d.set("pagina", std::to_string(f.pagina));
  d.set("paginas", std::to_string(r.paginas));
  // The links keep the filter and the period and change only the page: on page 1 of 3 only
  // `proxima` is set, on page 3 only `anterior`.
  if (f.pagina > 1) d.set("anterior", enderecoDoRazao(f, f.de, f.ate, f.pagina - 1));
  if (f.pagina < r.paginas) d.set("proxima", enderecoDoRazao(f, f.de, f.ate, f.pagina + 1));
  // The month links appear only when the period is exactly one whole month. 1 to 31 May 2024 leads
  // to 1 to 30 April and 1 to 30 June, while 2 to 31 May gives no links. Both start again at page
  // 1, as the other month has its own number of pages.
  if (f.de && f.ate && *f.de == inicioDoMes(*f.de) && *f.ate == fimDoMes(*f.de)) {
    const DateTime antes = inicioDoMes(reports::diaAnterior(*f.de)),
                   depois = reports::diaSeguinte(*f.ate);
    d.set("mesAnterior", enderecoDoRazao(f, antes, fimDoMes(antes), 1));
    d.set("mesSeguinte", enderecoDoRazao(f, depois, fimDoMes(depois), 1));
  }
}

void dadosDosSaldos(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje) {
  const DateTime data = dataDoFiltro(p, "data").value_or(hoje);
  const DimensaoDoSaldo dim = dimensaoDoFiltro(p, DimensaoDoSaldo::conta);
  // The page is a tree of codes, and the global dimension has none to list.
  if (dim == DimensaoDoSaldo::global) filtroInvalido("Escolha conta, tipo, centro ou parceiro.");
  const int nivel = inteiroDoFiltro(p, "nivel", 0, 0, 99);
  ArvoreDoPainel a = arvoreDeSaldos(db, dim, data);
  // Level 0 means no limit. Otherwise deeper codes are dropped from the list only: the balances
  // were already worked out, and `a.global` stays as it was.
  if (nivel > 0) {
    std::vector<SaldoNaArvore> rasos;
    for (auto& s : a.codigos)
      if (s.nivel <= nivel) rasos.push_back(std::move(s));
    a.codigos = std::move(rasos);
  }
  d.set("data", dataParaPessoas(data));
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
  d.set("hoje", dataParaPessoas(hoje));
  // An unknown id is not an error: the page is still drawn, with `ausente` set and none of the
  // entry's own values.
  if (!c->next()) {
    d.set("ausente", true);
    return;
  }
  // The numbers passed to these helpers are column positions in the SELECT above, so a column put
  // in the middle means renumbering the calls below. NULL becomes empty text.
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
  FiltroDoRazao daConta;
  daConta.dimensao = DimensaoDoSaldo::conta;
  daConta.codigo = texto(4);
  // The link opens the account's register on the month of the entry, not the current one; today
  // stands in only if the stored date cannot be read.
  const DateTime dia = DateTime::parseIso(c->text(1)).value_or(hoje);
  d.set("razaoDaConta", enderecoDoRazao(daConta, inicioDoMes(dia), fimDoMes(dia), 1));
  d.set("tipo", texto(5));
  d.set("centro", texto(6));
  if (!c->isNull(7))
    d.set("parceiro", cadastros(db, DimensaoDoSaldo::parceiro).nomeDoCodigo(texto(7)));
  d.set("documento", texto(8));
  d.set("historico", texto(9));
  const Currency valor = Currency::fromCents(c->integer(10));
  montante(d, "valor", valor);
  d.set("valorParaDigitar", comum::valorBr(valor));
  // The same amount in the plain form of toString(), such as "-1234.56", beside the Brazilian text
  // above.
  d.set("valorDoContrato", valor.toString());
  if (const std::string pago = pagoParaPessoas(Currency::fromCents(c->integer(11))); !pago.empty())
    d.set("valorPago", pago);
  const std::string realizado = texto(12);
  const bool transferencia = c->integer(13) != 0;
  d.set("situacao", reports::situacaoDoLancamento(realizado));
  d.set("classe", classeDaSituacao(realizado));
  d.set("transferencia", transferencia);
  d.set("idConcorrencia", std::to_string(c->integer(16)));
  montante(d, "saldoConta", Currency::fromCents(c->integer(17)));
  montante(d, "saldoGlobal", Currency::fromCents(c->integer(18)));
  operacoesDoLancamento(d, realizado, transferencia);

  engine::Sql h(
      "SELECT DataHora, DesUsuario, IdAcao, Valor, ValorPago, Realizado, Historico FROM "
      "HistoricosDeLancamentos WHERE Id = ");
  // The order by IdHistorico gives the history a fixed sequence, whatever its recorded times are.
  h.bind(int64_t(id)) << " ORDER BY IdHistorico";
  auto hc = db.open(h);
  list historico;
  while (hc->next()) {
    Dados x;
    // An absent or unreadable time stays empty, so the row is shown without one rather than left
    // out.
    const auto quando = hc->isNull(0) ? std::optional<DateTime>() : DateTime::parseIso(hc->text(0));
    x.set("quando", quando ? quando->shortBr() : "");
    x.set("quem", hc->isNull(1) ? "" : hc->text(1));
    x.set("acao", nomeDaAcao(hc->integer(2)));
    montante(x, "valor", Currency::fromCents(hc->integer(3)));
    x.set("pago", pagoParaPessoas(Currency::fromCents(hc->integer(4))));
    // A history row with no state recorded is shown as a forecast.
    x.set("situacao", reports::situacaoDoLancamento(hc->isNull(5) ? "?" : hc->text(5)));
    x.set("historico", hc->isNull(6) ? "" : hc->text(6));
    historico.push_back(x);
  }
  d.set("historicos", historico);
}

void dadosDeLancar(Dados& d, engine::Connection& db, DateTime hoje) {
  const ledger::LeituraConsistente leitura(db);
  d.set("hoje", dataParaPessoas(hoje));
  // Here and below only usable rows are offered, so a new entry cannot pick an inactive one from
  // the lists.
  d.set("contas", listaDeCadastros(db, DimensaoDoSaldo::conta, true));
  d.set("tipos", listaDeCadastros(db, DimensaoDoSaldo::recDesp, true));
  d.set("centros", listaDeCadastros(db, DimensaoDoSaldo::centro, true));
  d.set("parceiros", listaDeCadastros(db, DimensaoDoSaldo::parceiro, true));
}

void dadosDosCadastros(Dados& d, engine::Connection& db) {
  const ledger::LeituraConsistente leitura(db);
  // With false the unusable rows are listed too, each with its state.
  d.set("contas", listaDeCadastros(db, DimensaoDoSaldo::conta, false));
  d.set("tipos", listaDeCadastros(db, DimensaoDoSaldo::recDesp, false));
  d.set("centros", listaDeCadastros(db, DimensaoDoSaldo::centro, false));
  d.set("parceiros", listaDeCadastros(db, DimensaoDoSaldo::parceiro, false));
}

}  // namespace fluxora::web
