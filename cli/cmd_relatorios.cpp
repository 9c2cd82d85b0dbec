// `fluxora saldos` and `fluxora previsao`: the balance tree at the end of a day and the cash-flow
// forecast, for people (an aligned table) and for programs (CSV, JSON). The work is in
// relatorios/; this reads the options and lays the rows out.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "console.h"
#include "frame/text.h"
#include "json.h"
#include "relatorios/cadastros.h"
#include "relatorios/csv.h"
#include "relatorios/grafico.h"
#include "relatorios/previsao.h"
#include "relatorios/saldos.h"

namespace fluxora::cli {
namespace {

using namespace relatorios;

// A listing in the three forms: columns with a key for programs and a title for people.
struct Listagem {
  enum Tipo { texto, valor, inteiro, data };
  struct Coluna {
    const char* chave;
    const char* titulo;
    Tipo tipo;
  };
  explicit Listagem(std::vector<Coluna> c) : colunas(std::move(c)) {}
  std::vector<Coluna> colunas;
  std::vector<std::vector<std::string>> linhas;  // amounts in hundredths, dates ISO
  std::vector<int> recuos;                       // per row: blanks before the first cell

  void escrever(const std::string& formato, const std::string& rodape) const {
    if (formato == "json") return escreverJson();
    if (formato == "csv") return escreverCsv();
    if (formato != "tabela")
      throw FluxoraError(5, "Formato desconhecido: '" + formato + "' (use tabela, csv ou json).");
    escreverTabela(rodape);
  }

 private:
  static std::string decimal(const std::string& cents) {
    return Currency::fromCents(std::stoll(cents)).toString();
  }
  void escreverJson() const {
    json::Value a = json::Value::array();
    for (const auto& l : linhas) {
      json::Value o = json::Value::object();
      for (size_t i = 0; i < colunas.size(); ++i)
        o.set(colunas[i].chave, colunas[i].tipo == valor     ? json::Value::string(decimal(l[i]))
                                : colunas[i].tipo == inteiro ? json::Value::number(l[i])
                                                             : json::Value::string(l[i]));
      a.push(std::move(o));
    }
    std::printf("%s\n", json::dump(a).c_str());
  }
  void escreverCsv() const {
    std::string s;
    for (size_t i = 0; i < colunas.size(); ++i) {
      if (i) s += ',';
      acrescentarCampo(s, colunas[i].chave, ',');
    }
    std::printf("%s\r\n", s.c_str());
    for (const auto& l : linhas) {
      s.clear();
      for (size_t i = 0; i < colunas.size(); ++i) {
        if (i) s += ',';
        acrescentarCampo(s, colunas[i].tipo == valor ? decimal(l[i]) : l[i], ',');
      }
      std::printf("%s\r\n", s.c_str());
    }
  }
  std::string paraPessoas(size_t i, const std::string& v) const {
    if (colunas[i].tipo == valor) return moneyBr(Currency::fromCents(std::stoll(v)));
    if (colunas[i].tipo == data && v.size() == 10)
      return v.substr(8, 2) + "/" + v.substr(5, 2) + "/" + v.substr(0, 4);
    return v;
  }
  void escreverTabela(const std::string& rodape) const {
    std::vector<std::vector<std::string>> c;
    std::vector<size_t> larg(colunas.size());
    for (size_t i = 0; i < colunas.size(); ++i) larg[i] = text::length(colunas[i].titulo);
    for (size_t r = 0; r < linhas.size(); ++r) {
      std::vector<std::string> l;
      for (size_t i = 0; i < colunas.size(); ++i) {
        std::string v = paraPessoas(i, linhas[r][i]);
        if (i == 0 && r < recuos.size()) v = std::string(static_cast<size_t>(recuos[r]), ' ') + v;
        larg[i] = std::max(larg[i], text::length(v));
        l.push_back(std::move(v));
      }
      c.push_back(std::move(l));
    }
    auto linha = [&](const std::vector<std::string>& l) {
      std::string s;
      for (size_t i = 0; i < l.size(); ++i) {
        const std::string pad(larg[i] - text::length(l[i]), ' ');
        const bool direita = colunas[i].tipo == valor || colunas[i].tipo == inteiro;
        s += (i ? "  " : "") + (direita ? pad + l[i] : l[i] + (i + 1 < l.size() ? pad : ""));
      }
      std::printf("%s\n", s.c_str());
    };
    std::vector<std::string> t;
    for (const auto& k : colunas) t.push_back(k.titulo);
    linha(t);
    for (const auto& l : c) linha(l);
    if (!rodape.empty()) std::printf("%s\n", rodape.c_str());
  }
};

std::string cents(Currency c) {
  return std::to_string(c.cents());
}

int saldos(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("data")) {
    std::fprintf(stderr,
                 "Uso: fluxora saldos BANCO --data DATA [--dimensao conta|tipo|centro|parceiro]\n"
                 "       [--nivel N] [--formato tabela|csv|json]\n");
    return 2;
  }
  OpcoesSaldos s;
  s.data = requireDate(o.get("data"), "--data");
  s.dimensao = dimensaoDeNome(o.get("dimensao", "conta"));
  if (s.dimensao == ledger::DimensaoDoSaldo::global)
    throw FluxoraError(5, "Dimensão desconhecida: 'global' (use conta, tipo, centro ou parceiro).");
  if (o.has("nivel")) {
    const std::string t = o.get("nivel");
    char* fim = nullptr;
    s.nivel = static_cast<int>(std::strtol(t.c_str(), &fim, 10));
    if (t.empty() || *fim != '\0' || s.nivel < 1 || s.nivel > 31)
      throw FluxoraError(5, "Número inválido em --nivel: '" + t + "'.");
  }
  auto db = openForMaintenance(o.positional[0]);
  const ArvoreDeSaldos a = calcularSaldos(*db, s);
  Listagem l({{"codigo", "Código", Listagem::texto},
              {"nome", "Nome", Listagem::texto},
              {"nivel", "Nível", Listagem::inteiro},
              {"situacao", "Situação", Listagem::texto},
              {"saldo_proprio", "Saldo próprio", Listagem::valor},
              {"saldo", "Saldo", Listagem::valor}});
  for (const SaldoDeCodigo& c : a.codigos) {
    l.linhas.push_back(
        {c.codigo, c.nome, std::to_string(c.nivel), c.situacao, cents(c.proprio), cents(c.saldo)});
    l.recuos.push_back(2 * (c.nivel - 1));
  }
  l.escrever(o.get("formato", "tabela"),
             "Saldo global em " + s.data.shortBr() + ": " + moneyBr(a.global));
  return 0;
}

int previsao(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("de") || !o.has("ate")) {
    std::fprintf(stderr,
                 "Uso: fluxora previsao BANCO --de DATA --ate DATA [--conta C | --tipo T |\n"
                 "       --centro X | --parceiro P] [--por dia|semana|mes] [--hoje DATA]\n"
                 "       [--grafico ARQUIVO.svg|.png] [--formato tabela|csv|json]\n");
    return 2;
  }
  OpcoesPrevisao p;
  p.de = requireDate(o.get("de"), "--de");
  p.ate = requireDate(o.get("ate"), "--ate");
  p.hoje = o.has("hoje") ? requireDate(o.get("hoje"), "--hoje") : DateTime::now().dateOnly();
  p.por = periodicidadeDeNome(o.get("por", "dia"));
  for (const char* d : {"conta", "tipo", "centro", "parceiro"}) {
    if (!o.has(d)) continue;
    if (p.dimensao != ledger::DimensaoDoSaldo::global)
      throw FluxoraError(5, "Escolha uma só de --conta, --tipo, --centro e --parceiro.");
    p.dimensao = dimensaoDeNome(d);
    p.codigo = o.get(d);
  }
  auto db = openForMaintenance(o.positional[0]);
  const std::vector<PeriodoDoFluxo> v = preverFluxo(*db, p);
  if (o.has("grafico")) {
    std::string nome;
    for (const Codigo& c : codigosDaDimensao(*db, p.dimensao))
      if (text::equalsNoCase(c.codigo, p.codigo)) nome = c.nome;
    desenharGrafico(v, OpcoesGrafico{o.get("grafico"), tituloDoGrafico(p, nome), p.hoje});
    std::fprintf(stderr, "Gráfico gravado em %s.\n", o.get("grafico").c_str());
  }
  Listagem l({{"inicio", "Início", Listagem::data},
              {"fim", "Fim", Listagem::data},
              {"saldo_inicial", "Saldo inicial", Listagem::valor},
              {"entradas", "Entradas", Listagem::valor},
              {"saidas", "Saídas", Listagem::valor},
              {"saldo_final", "Saldo final", Listagem::valor},
              {"entradas_realizadas", "Entradas realizadas", Listagem::valor},
              {"saidas_realizadas", "Saídas realizadas", Listagem::valor},
              {"entradas_previstas", "Entradas previstas", Listagem::valor},
              {"saidas_previstas", "Saídas previstas", Listagem::valor},
              {"entradas_vencidas", "Entradas vencidas", Listagem::valor},
              {"saidas_vencidas", "Saídas vencidas", Listagem::valor},
              {"lancamentos_vencidos", "Vencidos", Listagem::inteiro},
              {"estornos", "Estornos", Listagem::valor}});
  for (const PeriodoDoFluxo& x : v)
    l.linhas.push_back({x.inicio.isoDate(), x.fim.isoDate(), cents(x.saldoInicial),
                        cents(x.entradas()), cents(x.saidas()), cents(x.saldoFinal),
                        cents(x.realizado.entradas), cents(x.realizado.saidas),
                        cents(x.previsto.entradas), cents(x.previsto.saidas),
                        cents(x.vencido.entradas), cents(x.vencido.saidas),
                        std::to_string(x.lancamentosVencidos), cents(x.estornos)});
  l.escrever(o.get("formato", "tabela"),
             "Vencidos: previstos com data anterior a " + p.hoje.shortBr() + " ainda em aberto.");
  return 0;
}

const RegisterCommand kSaldos({"saldos", "BANCO --data D [--dimensao conta|tipo|centro|parceiro]",
                               "árvore de saldos ao fim de um dia", saldos});
const RegisterCommand kPrevisao({"previsao", "BANCO --de D --ate D [--por dia|semana|mes]",
                                 "fluxo de caixa previsto por período, com gráfico", previsao});

}  // namespace
}  // namespace fluxora::cli
