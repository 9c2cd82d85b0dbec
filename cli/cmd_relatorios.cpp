// `fluxora saldos` and `fluxora previsao`: the balance tree at the end of a day and the cash-flow
// forecast, for people and for programs. The work is the library's (reports/); this declares the
// options and lays the rows out in the tool's listings.
#include <algorithm>
#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/relatorios.h"
#include "interno/texto.h"
#include "relatorios/grafico.h"

namespace fluxora::cli {

using namespace comum;
namespace {

using namespace relatorios;
using namespace reports;

// The filters of `saldos`: the rows counted by code, state and text.
struct FiltrosDeSaldos {
  // The text options write straight into this filter; linhas() adds the partner, the day and the
  // shorthand state before it is used.
  FiltroDeLeitura filtro;
  // Kept apart from the filter, where 0 means no partner. The option accepts 1 and up, so a typed
  // Id never reads as "none".
  std::optional<int32_t> parceiro;
  std::optional<DateTime> hoje;
  bool realizado = false;
  Cores cores = Cores::automatico;

  // Completes the filter in place and builds the row filter from it, so it must run after the
  // options are parsed. A second call gives the same result: the state it wrote itself,
  // "realizado", passes the first test.
  FiltroDeLinhas linhas() {
    // --realizado together with --situacao realizado is accepted as the same request said twice;
    // together with --situacao previsto it is refused.
    if (realizado && !filtro.situacao.empty() && filtro.situacao != "realizado")
      throw UsoIncorreto("--realizado é --situacao realizado: escolha um dos dois");
    if (realizado) filtro.situacao = "realizado";
    // The call serves as a check, since its result is not used. An empty state skips it and means
    // rows in whatever state.
    if (!filtro.situacao.empty())
      lerEscolha(filtro.situacao, "--situacao",
                 {"previsto", "realizado", "nao-realizado", "vencido", "estornado"});
    filtro.parceiro = parceiro.value_or(0);
    // An absent --hoje goes on as a default DateTime; today's date is not filled in here.
    filtro.hoje = hoje.value_or(DateTime());
    return FiltroDeLinhas::de(filtro);
  }
};

// The options write into f when the command line is parsed, after this function has returned, so f
// has to outlive the call. Saldos passes a member of its own.
void declararFiltros(CLI::App& app, FiltrosDeSaldos& f) {
  declararTexto(app, "--conta", f.filtro.conta, "CONTA",
                "só os lançamentos desta conta, com as subcontas");
  declararTexto(app, "--tipo", f.filtro.tipo, "TIPO",
                "só os desta receita/despesa, com as de baixo dela");
  declararTexto(app, "--centro", f.filtro.centro, "CENTRO", "só os deste centro, com os de baixo");
  declararNumero(app, "--parceiro", f.parceiro, "só os deste parceiro (o seu Id)", 1);
  declararChave(app, "--realizado", f.realizado,
                "só o que foi baixado como realizado (o que está no banco)");
  declararTexto(app, "--situacao", f.filtro.situacao,
                "previsto|realizado|nao-realizado|vencido|estornado",
                "só os lançamentos nesta situação (vencido: previsto com data anterior a hoje)");
  declararTexto(app, "--texto", f.filtro.texto, "TEXTO",
                "só os que têm este texto no histórico ou no documento");
  declararData(app, "--hoje", f.hoje, "o dia tomado por hoje para --situacao vencido");
  declararCor(app, f.cores);
}

// The options land in the fields and in filtros_; executar() turns them into an OpcoesSaldos and a
// row filter, has the tree calculated, and prints one row per code. The global balance follows as
// a separate line, for the table format only.
class Saldos final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararData(app, "--data", data_, "o dia ao fim do qual os saldos são lidos")->required();
    declararTexto(app, "--dimensao", dimensao_, "conta|tipo|centro|parceiro",
                  "a árvore de contas (sem ela), de receitas/despesas, de centros ou os parceiros");
    // Levels are typed from 1, which leaves 0 free to stand for "no limit" in executar().
    declararNumero(app, "--nivel", nivel_, "só os códigos até este nível (1: os de topo)", 1, 31);
    declararFiltros(app, filtros_);
    declararFormato(app, formato_);
    app.footer(
        "Com um filtro, cada saldo é a soma dos lançamentos até o dia que passam por ele; um\n"
        "filtro da própria dimensão (--conta com a dimensão conta) mostra só aquele código\n"
        "e os de baixo dele.");
  }

  int executar() override {
    OpcoesSaldos o;
    o.data = *data_;
    o.dimensao = dimensaoDeNome(
        lerEscolha(dimensao_, "--dimensao", {"conta", "tipo", "centro", "parceiro"}));
    o.nivel = nivel_.value_or(0);
    // Built before the database is opened, so conflicting filters are refused without touching the
    // file. The same object later decides whether the closing line says "filtrado".
    const FiltroDeLinhas linhas = filtros_.linhas();
    auto db = abrirBanco(banco_);
    const ArvoreDeSaldos a = calcularSaldos(*db, o, linhas);
    // The code has two columns: an indented one without a key for people and a plain one for
    // programs. Each row must supply all seven cells in this order, including those the chosen
    // format leaves out.
    Tabela t({{"", "Código", Para::Pessoas},
              {"codigo", "Código", Para::Programas},
              {"nome", "Nome"},
              {"nivel", "Nível", Para::Programas},
              {"situacao", "Situação"},
              {"saldo_proprio", "Saldo próprio"},
              {"saldo", "Saldo"}});
    // Two spaces of indent for each level below the top: level 1 gets none and level 3 gets four.
    // This relies on nivel being at least 1, because a negative count would become a huge one when
    // cast to size_t.
    for (const SaldoDeCodigo& s : a.codigos)
      t.linha({std::string(2 * static_cast<size_t>(s.nivel - 1), ' ') + s.codigo, s.codigo, s.nome,
               int64_t{s.nivel}, s.situacao, s.proprio, s.saldo});
    // Lives until the function returns, so both the table and the closing balance line are written
    // during its lifetime.
    const Paginador paginador;
    const bool cores = usarCores(filtros_.cores, formato_);
    t.escrever(stdout, formato_, cores);
    // Limited to the table format so that output meant for programs holds nothing but the rows.
    if (formato_ == Formato::Tabela)
      std::printf("Saldo global%s ao fim de %s: %s\n", linhas.vazio() ? "" : " filtrado",
                  dataBr(o.data).c_str(), valorEmCores(a.global, cores).c_str());
    return 0;
  }

 private:
  std::string banco_, dimensao_ = "conta";
  std::optional<DateTime> data_;
  std::optional<int32_t> nivel_;
  FiltrosDeSaldos filtros_;
  Formato formato_ = Formato::Tabela;
};

// The most periods a forecast lists: a hundred years by day. Every period is held and printed,
// so a longer range is refused before anything is read.
constexpr int64_t kMaximoDePeriodos = 36600;

// How many periods of `por` the range from `de` to `ate` has (the first and the last cut at its
// ends).
int64_t periodosDoIntervalo(DateTime de, DateTime ate, Periodicidade por) {
  // The day case breaks out to the return after the switch, while the other two return from inside
  // it.
  switch (por) {
    case Periodicidade::dia:
      break;
    case Periodicidade::semana: {
      // Gives the day number of the Monday on or before d. Day 8 gives (8 + 5) % 7 = 6, so its
      // Monday is day 2; day 2 gives 0 and stays. The extra + 7 and % 7 keep the remainder from 0
      // to 6 for negative day numbers, where % alone could be negative.
      auto segunda = [](DateTime d) { return d.dayNumber() - ((d.dayNumber() + 5) % 7 + 7) % 7; };
      // Two Mondays differ by a multiple of 7, so the division is exact. A Sunday to the next day,
      // 8 to 9, has Mondays 2 and 9 and gives 7 / 7 + 1 = 2 weeks, though it covers only two days.
      return (segunda(ate) - segunda(de)) / 7 + 1;
    }
    case Periodicidade::mes: {
      const CivilDate a = de.civil(), b = ate.civil();
      // Counts the calendar months touched, not full ones: 31/01/2027 to 01/02/2027 gives a
      // difference of 1, plus 1, so 2 periods.
      return (int64_t{b.year} * 12 + b.month) - (int64_t{a.year} * 12 + a.month) + 1;
    }
  }
  // Both ends count, so a range from a day to itself has one period.
  return ate.dayNumber() - de.dayNumber() + 1;
}

// Refuses a range that would list too many periods. Exactly 36600 passes and 36601 does not. It
// reads de, ate and por, so all three must be set in o before the call.
void exigirPeriodosNoLimite(const OpcoesPrevisao& o) {
  // This table and the next are indexed by the numeric value of Periodicidade, so their order must
  // follow dia, semana, mes with values 0, 1 and 2. A new or moved value needs both tables
  // changed.
  static const char* const kUnidades[] = {"dias", "semanas", "meses"};
  // Suggests only periods longer than the current one, which is why the entry for months is empty.
  static const char* const kMaiores[] = {" ou períodos maiores (--por semana ou --por mes)",
                                         " ou períodos maiores (--por mes)", ""};
  // From 01/01/1900 to 31/12/2027 by day this is 46751 periods, over the limit; the same range by
  // week is 6679 and passes.
  const int64_t n = periodosDoIntervalo(o.de, o.ate, o.por);
  const int por = static_cast<int>(o.por);
  if (n > kMaximoDePeriodos)
    throw UsoIncorreto("de " + dataBr(o.de) + " a " + dataBr(o.ate) + " a previsão teria " +
                       milharesBr(n) + " " + kUnidades[por] + ", e mostra até " +
                       milharesBr(kMaximoDePeriodos) + " períodos: escolha um intervalo menor" +
                       kMaiores[por]);
}

// executar() gathers the options into an OpcoesPrevisao, checks its size and has the periods
// calculated once. That one vector then feeds the chart, the table and the count of overdue
// entries, so the three always agree.
class Previsao final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararPeriodo(app, periodo_, "o primeiro dia (exigido, ou um período)",
                    "o último dia (exigido, ou um período)");
    declararCodigo(app, "--conta", conta_, "CONTA", "só esta conta, com as subcontas");
    declararCodigo(app, "--tipo", tipo_, "TIPO", "só esta receita/despesa, com as de baixo dela");
    declararCodigo(app, "--centro", centro_, "CENTRO", "só este centro, com os de baixo dele");
    declararNumero(app, "--parceiro", parceiro_, "só este parceiro (o seu Id)", 1);
    declararTexto(app, "--por", por_, "dia|semana|mes",
                  "os períodos: dias (sem ela), semanas de segunda a domingo ou meses");
    declararData(app, "--hoje", hoje_,
                 "o dia tomado por hoje: os previstos de antes dele, ainda em aberto, estão "
                 "vencidos (sem ela, hoje)");
    declararCaminho(app, "--grafico", grafico_, "ARQUIVO.svg|.png", "desenha também o gráfico");
    declararChave(app, "--detalhar", detalhar_,
                  "tabela: as entradas e as saídas realizadas à parte das previstas");
    declararChave(app, "--realizado", realizado_,
                  "só o que foi baixado como realizado (o que está no banco), também no saldo "
                  "inicial");
    declararCor(app, cores_);
    declararFormato(app, formato_);
    app.footer(
        "Uma transferência entre duas contas que estão ambas na visão (a global, ou uma conta que\n"
        "tem as duas) não é entrada nem saída: fica à parte, em Transferências.");
  }

  int executar() override {
    OpcoesPrevisao o;
    // Settled before the period, because exigir() receives this day, and reused for the overdue
    // notice and the chart. With --hoje given, the clock is not read for any of them.
    o.hoje = hoje_.value_or(DateTime::now().dateOnly());
    periodo_.exigir(o.hoje);
    o.de = *periodo_.de;
    o.ate = *periodo_.ate;
    o.realizado = realizado_;
    // OpcoesPrevisao has room for a single dimension and code, so with two of these options the
    // later assignment below would silently replace the earlier one.
    if (!!conta_ + !!tipo_ + !!centro_ + !!parceiro_ > 1)
      throw UsoIncorreto("escolha uma só de --conta, --tipo, --centro e --parceiro");
    o.por = periodicidadeDeNome(lerEscolha(por_, "--por", {"dia", "semana", "mes"}));
    // Placed after de, ate and por are filled in, and before the database is opened and the
    // periods are built.
    exigirPeriodosNoLimite(o);
    // The comma joins both assignments into the one statement governed by the if. When none of the
    // four options was given, the dimension and code keep their defaults.
    if (conta_) o.dimensao = ledger::DimensaoDoSaldo::conta, o.codigo = *conta_;
    if (tipo_) o.dimensao = ledger::DimensaoDoSaldo::recDesp, o.codigo = *tipo_;
    if (centro_) o.dimensao = ledger::DimensaoDoSaldo::centro, o.codigo = *centro_;
    // The partner's Id travels as text because the same codigo field carries the codes of the
    // other dimensions.
    if (parceiro_)
      o.dimensao = ledger::DimensaoDoSaldo::parceiro, o.codigo = std::to_string(*parceiro_);
    auto db = abrirBanco(banco_);
    const std::vector<PeriodoDoFluxo> v = preverFluxo(*db, o);
    // The chart comes before the table, so if drawing it throws, no table is printed.
    if (grafico_) desenhar(*db, o, v);
    escrever(v);
    // Adds up the overdue entries of all periods. The notice goes out only after escrever() has
    // returned and its Paginador is gone.
    int64_t vencidos = 0;
    for (const PeriodoDoFluxo& p : v) vencidos += p.lancamentosVencidos;
    if (vencidos > 0)
      aviso("previsao", milharesBr(vencidos) +
                            (vencidos == 1 ? " lançamento previsto" : " lançamentos previstos") +
                            " com data anterior a " + dataBr(o.hoje) +
                            " ainda em aberto (vencidos).");
    return 0;
  }

 private:
  // To be called only when --grafico was given, since grafico_ is dereferenced without a test.
  void desenhar(engine::Connection& db, const OpcoesPrevisao& o,
                const std::vector<PeriodoDoFluxo>& v) const {
    // Stays empty when no code of the dimension matches, and the title is then made with an empty
    // name.
    std::string nome;
    for (const Codigo& c : codigosDaDimensao(db, o.dimensao))
      if (text::equalsNoCase(c.codigo, o.codigo)) nome = c.nome;
    desenharGrafico(v, OpcoesGrafico{*grafico_, tituloDoGrafico(o, nome), o.hoje});
    informar("previsao", "gráfico gravado em " + *grafico_ + ".");
  }

  // For people the table fits 120 columns: the money in and out of each period, the overdue part;
  // with --detalhar, what is realised apart from what is forecast (the balance after them). For
  // programs every column, always.
  void escrever(const std::vector<PeriodoDoFluxo>& v) const {
    // For people, transfers kept apart show in a column of their own when there are any.
    const bool comTransferencias = std::any_of(
        v.begin(), v.end(), [](const PeriodoDoFluxo& p) { return !p.transferencias.isZero(); });
    // These two swap roles. Without --detalhar people see the totals and only programs get the
    // split; with it people see the split and the totals go only to programs.
    const Para resumo = detalhar_ ? Para::Programas : Para::Todos;
    const Para detalhe = detalhar_ ? Para::Todos : Para::Programas;
    // Has no key and is for people at most; programs get transfers from the keyed column at the
    // end. Para::Nenhum hides the column but does not remove it, so its cell must still be
    // supplied in every row.
    const Coluna transferencias{"", "Transferências",
                                comTransferencias ? Para::Pessoas : Para::Nenhum};
    // The list is built in stages that the row loop below repeats in the same order: 17 columns
    // without --detalhar and 18 with it. A column added here needs its cell at the same place
    // there.
    std::vector<Coluna> colunas = {{"inicio", "Início"},
                                   {"fim", "Fim"},
                                   {"saldo_inicial", "Saldo inicial"},
                                   {"entradas", "Entradas", resumo},
                                   {"saidas", "Saídas", resumo}};
    if (!detalhar_) colunas.push_back(transferencias);
    colunas.insert(colunas.end(), {{"saldo_final", "Saldo final", resumo},
                                   {"entradas_realizadas", "Entradas realizadas", detalhe},
                                   {"entradas_previstas", "Entradas previstas", detalhe},
                                   {"saidas_realizadas", "Saídas realizadas", detalhe},
                                   {"saidas_previstas", "Saídas previstas", detalhe}});
    // Here saldo_final above is only for programs, so people get a second closing balance after
    // the split columns, with the transfers just before it.
    if (detalhar_)
      colunas.insert(colunas.end(), {transferencias, {"", "Saldo final", Para::Pessoas}});
    colunas.insert(colunas.end(), {{"entradas_vencidas", "Entradas vencidas", Para::Programas},
                                   {"saidas_vencidas", "Saídas vencidas", Para::Programas},
                                   {"", "Valor vencido", Para::Pessoas},
                                   {"lancamentos_vencidos", "Vencidos"},
                                   {"estornos", "Estornos", Para::Programas},
                                   {"transferencias", "Transferências", Para::Programas}});
    Tabela t(colunas);
    for (const PeriodoDoFluxo& p : v) {
      // Same stages as the columns: five cells, the transfers if not detailed, five more, the
      // detailed pair, then the last six.
      std::vector<Celula> l = {p.inicio, p.fim, p.saldoInicial, p.entradas(), p.saidas()};
      if (!detalhar_) l.push_back(p.transferencias);
      l.insert(l.end(), {p.saldoFinal, p.realizado.entradas, p.previsto.entradas,
                         p.realizado.saidas, p.previsto.saidas});
      if (detalhar_) l.insert(l.end(), {p.transferencias, p.saldoFinal});
      // The third cell adds both overdue amounts into the single figure people see, while programs
      // receive the two parts.
      l.insert(l.end(),
               {p.vencido.entradas, p.vencido.saidas, p.vencido.entradas + p.vencido.saidas,
                p.lancamentosVencidos, p.estornos, p.transferencias});
      // One overdue entry is enough to highlight the whole period.
      t.linha(std::move(l), p.lancamentosVencidos > 0 ? Destaque::vencido : Destaque::nenhum);
    }
    const Paginador paginador;
    t.escrever(stdout, formato_, usarCores(cores_, formato_));
  }

  // The initial "dia" is what executar() reads when --por is absent.
  std::string banco_, por_ = "dia";
  OpcoesDePeriodo periodo_;
  std::optional<DateTime> hoje_;
  std::optional<std::string> conta_, tipo_, centro_, grafico_;
  std::optional<int32_t> parceiro_;
  bool detalhar_ = false;
  bool realizado_ = false;
  Cores cores_ = Cores::automatico;
  Formato formato_ = Formato::Tabela;
};

const RegistroDeComando<Saldos> kSaldos(
    {"saldos", "mostra a árvore de saldos ao fim de um dia", Grupo::Consultas,
     "fluxora saldos razao.db --data 31/03/2027 --dimensao tipo --nivel 2"});
const RegistroDeComando<Previsao> kPrevisao(
    {"previsao", "mostra o fluxo de caixa previsto por período, com o gráfico", Grupo::Consultas,
     "fluxora previsao razao.db --de 01/03/2027 --ate 30/06/2027 --por semana --conta 1.02 "
     "--grafico fluxo.png"});

}  // namespace
}  // namespace fluxora::cli
