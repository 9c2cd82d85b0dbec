#include "relatorios/grafico.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comum/falhas.h"
#include "comum/saida.h"
#include "interno/relatorios.h"
#include "interno/texto.h"

namespace fluxora::relatorios {

using namespace comum;

using reports::nomeDaDimensao;
using reports::OpcoesPrevisao;
using reports::PeriodoDoFluxo;

namespace {

struct Cor {
  int r, g, b;
};

// The colour map 0 entries the chart uses.
enum Indice : PLINT {
  kFundo = 0,
  kTexto,
  kGrade,
  kSaldo,
  kEntradaRealizada,
  kEntradaPrevista,
  kSaidaRealizada,
  kSaidaPrevista,
  kVencida,
  kHoje,
  kTransferencia,
  kCores
};
constexpr Cor kPaleta[kCores] = {
    {255, 255, 255},  // background
    {33, 33, 33},     // text and frame
    {224, 224, 224},  // grid
    {21, 101, 192},   // balance
    {46, 125, 50},    // realised in
    {165, 214, 167},  // forecast in
    {198, 40, 40},    // realised out
    {239, 154, 154},  // forecast out
    {239, 108, 0},    // overdue forecasts
    {117, 117, 117},  // today
    {106, 27, 154},   // transfers between the view's own accounts
};

// Whether `s` ends with `fim`, in any case (".SVG" as ".svg").
bool terminaEm(const std::string& s, const char* fim) {
  const std::string f(fim), t = text::lowerAscii(s);
  return t.size() > f.size() && t.compare(t.size() - f.size(), f.size(), f) == 0;
}

// PLplot reads "#" as the start of an escape sequence.
std::string semEscapes(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '#' ? std::string("##") : std::string(1, c);
  return out;
}

// A number for people with the decimals it needs, up to two: "12.500", "2,5", "1,25".
std::string semDecimaisDeMais(double v) {
  std::string t = valorBr(Currency::fromCents(static_cast<int64_t>(std::llround(v * 100))));
  while (t.back() == '0') t.pop_back();
  if (t.back() == ',') t.pop_back();
  return t;
}

// Amounts on the vertical axis: "R$ 12.500" (cents only where the step needs them); from a
// million on in millions or billions, so that every label fits beside the axis: "R$ 10 mi",
// "R$ 2,5 bi".
void rotuloDeValor(PLINT eixo, PLFLT valor, char* rotulo, PLINT tamanho, PLPointer) {
  if (eixo != PL_Y_AXIS) return;
  const double v = std::fabs(valor) < 0.005 ? 0.0 : valor;
  std::string t;
  if (std::fabs(v) >= 1e9)
    t = semDecimaisDeMais(v / 1e9) + " bi";
  else if (std::fabs(v) >= 1e6)
    t = semDecimaisDeMais(v / 1e6) + " mi";
  else
    t = semDecimaisDeMais(v);
  std::snprintf(rotulo, static_cast<size_t>(tamanho), "R$ %s", t.c_str());
}

class Desenho {
 public:
  Desenho(const std::vector<PeriodoDoFluxo>& p, const OpcoesGrafico& o)
      : p_(p), o_(o), origem_(p.front().inicio.dayNumber()) {}

  void desenhar() {
    iniciar();
    enquadrar();
    for (const PeriodoDoFluxo& p : p_) barras(p);
    linhaDeSaldo();
    marcarHoje();
    rotulosDeDatas();
    legenda();
    plend();
  }

 private:
  // Days counted from the first day of the chart, so ticks fall on the periods' first days.
  double x(DateTime d) const { return static_cast<double>(d.dayNumber() - origem_); }
  double xFim(const PeriodoDoFluxo& p) const { return x(p.fim) + 1; }

  void iniciar() {
    const std::string& a = o_.arquivo;
    const bool svg = terminaEm(a, ".svg");
    plsdev(svg ? "svg" : "pngcairo");
    plsfnam(a.c_str());
    plspage(0, 0, o_.largura, o_.altura, 0, 0);
    plscmap0n(kCores);
    for (int i = 0; i < kCores; ++i) plscol0(i, kPaleta[i].r, kPaleta[i].g, kPaleta[i].b);
    plinit();
    pladv(0);
    plschr(0, 0.75);
  }

  void enquadrar() {
    double ymin = 0, ymax = 0;
    for (const PeriodoDoFluxo& p : p_) {
      for (Currency c :
           {p.saldoInicial, p.saldoFinal, p.entradas(), p.saidas(), p.transferencias}) {
        ymin = std::min(ymin, reais(c));
        ymax = std::max(ymax, reais(c));
      }
    }
    if (ymax - ymin < 1) ymax = ymin + 1;
    const double folga = (ymax - ymin) * 0.06;
    ymin_ = ymin - (ymin < 0 ? folga : 0);
    ymax_ = ymax + folga;
    xmax_ = xFim(p_.back());
    plvpor(0.11, 0.97, 0.2, 0.9);
    plwind(0, xmax_, ymin_, ymax_);
    plcol0(kGrade);
    plbox("", 0, 0, "g", 0, 0);
    plcol0(kTexto);
    plslabelfunc(rotuloDeValor, nullptr);
    plbox("bc", 0, 0, "bcnstvo", 0, 0);
    const PLFLT zx[2] = {0, xmax_}, zy[2] = {0, 0};
    plline(2, zx, zy);
    plschr(0, 1.0);
    plmtex("t", 1.6, 0.5, 0.5, semEscapes(o_.titulo).c_str());
    plschr(0, 0.75);
  }

  static double reais(Currency c) { return static_cast<double>(c.cents()) / 100.0; }

  // One bar from `base` by `valor` over the period's middle, `margem` of its width left out on
  // either side.
  void barra(const PeriodoDoFluxo& p, double& base, Currency valor, PLINT cor,
             double margem = 0.15) {
    if (valor.isZero()) return;
    const double largura = xFim(p) - x(p.inicio);
    const double x0 = x(p.inicio) + largura * margem, x1 = xFim(p) - largura * margem;
    const double topo = base + reais(valor);
    const PLFLT bx[4] = {x0, x0, x1, x1}, by[4] = {base, topo, topo, base};
    plcol0(cor);
    plfill(4, bx, by);
    base = topo;
  }

  // The money in stacks up from zero and the money out down from it: realised first, then the
  // overdue forecasts, then the rest of the forecasts. Money moved between two accounts of the
  // view is neither: a narrower bar of its own, up from zero.
  void barras(const PeriodoDoFluxo& p) {
    double base = 0;
    barra(p, base, p.realizado.entradas, kEntradaRealizada);
    barra(p, base, p.vencido.entradas, kVencida);
    barra(p, base, p.previsto.entradas - p.vencido.entradas, kEntradaPrevista);
    base = 0;
    barra(p, base, p.realizado.saidas, kSaidaRealizada);
    barra(p, base, p.vencido.saidas, kVencida);
    barra(p, base, p.previsto.saidas - p.vencido.saidas, kSaidaPrevista);
    base = 0;
    barra(p, base, p.transferencias, kTransferencia, 0.4);
  }

  // The balance at the start of the first period and at the end of every period: solid up to
  // the end of the day before today (what has happened), dashed after it.
  void linhaDeSaldo() {
    std::vector<PLFLT> xs{x(p_.front().inicio)}, ys{reais(p_.front().saldoInicial)};
    for (const PeriodoDoFluxo& p : p_) {
      xs.push_back(xFim(p));
      ys.push_back(reais(p.saldoFinal));
    }
    const double corte = x(o_.hoje);
    std::vector<PLFLT> ax, ay, bx, by;
    for (size_t i = 0; i < xs.size(); ++i) {
      if (xs[i] <= corte) ax.push_back(xs[i]), ay.push_back(ys[i]);
      if (xs[i] >= corte || (i + 1 < xs.size() && xs[i + 1] > corte))
        bx.push_back(xs[i]), by.push_back(ys[i]);
    }
    plcol0(kSaldo);
    plwidth(3);
    if (ax.size() > 1) plline(static_cast<PLINT>(ax.size()), ax.data(), ay.data());
    pllsty(2);
    if (bx.size() > 1) plline(static_cast<PLINT>(bx.size()), bx.data(), by.data());
    pllsty(1);
    plwidth(1);
  }

  void marcarHoje() {
    const double h = x(o_.hoje);
    if (h <= 0 || h >= xmax_) return;
    plcol0(kHoje);
    pllsty(3);
    const PLFLT hx[2] = {h, h}, hy[2] = {ymin_, ymax_};
    plline(2, hx, hy);
    pllsty(1);
    plptex(h, ymax_ - (ymax_ - ymin_) * 0.03, 0, 0, -0.1, "hoje");
  }

  // A tick and a "dd/mm" label at the first day of the periods, thinned to about 16 labels.
  void rotulosDeDatas() {
    const size_t passo = std::max<size_t>(1, (p_.size() + 15) / 16);
    plcol0(kTexto);
    const double tique = (ymax_ - ymin_) * 0.015;
    for (size_t i = 0; i < p_.size(); i += passo) {
      const double xi = x(p_[i].inicio);
      const PLFLT tx[2] = {xi, xi}, ty[2] = {ymin_, ymin_ + tique};
      plline(2, tx, ty);
      const CivilDate c = p_[i].inicio.civil();
      char rotulo[8];
      std::snprintf(rotulo, sizeof rotulo, "%02d/%02d", c.day, c.month);
      plmtex("b", 1.5, xi / xmax_, 0.5, rotulo);
    }
  }

  void legenda() {
    struct Item {
      const char* texto;
      PLINT opcao, cor, estilo;
    };
    const Item itens[] = {
        {"Saldo realizado", PL_LEGEND_LINE, kSaldo, 1},
        {"Saldo previsto", PL_LEGEND_LINE, kSaldo, 2},
        {"Entradas realizadas", PL_LEGEND_COLOR_BOX, kEntradaRealizada, 1},
        {"Entradas previstas", PL_LEGEND_COLOR_BOX, kEntradaPrevista, 1},
        {"Saídas realizadas", PL_LEGEND_COLOR_BOX, kSaidaRealizada, 1},
        {"Saídas previstas", PL_LEGEND_COLOR_BOX, kSaidaPrevista, 1},
        {"Previstos vencidos", PL_LEGEND_COLOR_BOX, kVencida, 1},
        {"Transferências", PL_LEGEND_COLOR_BOX, kTransferencia, 1},
    };
    constexpr int n = sizeof itens / sizeof itens[0];
    PLINT opcoes[n], corTexto[n], corCaixa[n], padrao[n], corLinha[n], estilo[n];
    PLFLT escala[n], larguraCaixa[n], larguraLinha[n];
    const char* textos[n];
    for (int i = 0; i < n; ++i) {
      opcoes[i] = itens[i].opcao;
      textos[i] = itens[i].texto;
      corTexto[i] = kTexto;
      corCaixa[i] = itens[i].cor;
      padrao[i] = 0;
      escala[i] = 0.8;
      larguraCaixa[i] = 1;
      corLinha[i] = itens[i].cor;
      estilo[i] = itens[i].estilo;
      larguraLinha[i] = 3;
    }
    PLFLT w = 0, h = 0;
    pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_ROW_MAJOR,
             PL_POSITION_BOTTOM | PL_POSITION_OUTSIDE, 0, 0.1, 0.04, kFundo, kTexto, 1, 2, 4, n,
             opcoes, 0.5, 0.62, 1.5, 0, corTexto, textos, corCaixa, padrao, escala, larguraCaixa,
             corLinha, estilo, larguraLinha, nullptr, nullptr, nullptr, nullptr);
  }

  const std::vector<PeriodoDoFluxo>& p_;
  const OpcoesGrafico& o_;
  const int64_t origem_;
  double ymin_ = 0, ymax_ = 1, xmax_ = 1;
};

}  // namespace

void desenharGrafico(const std::vector<PeriodoDoFluxo>& periodos, const OpcoesGrafico& o) {
  if (!terminaEm(o.arquivo, ".svg") && !terminaEm(o.arquivo, ".png"))
    throw UsoIncorreto("o gráfico deve ser um arquivo .svg ou .png: '" + o.arquivo + "'");
  if (periodos.empty()) throw Recusa("não há períodos para o gráfico");
  // PLplot ends the process when it cannot open its file: make sure it can first.
  std::FILE* f = std::fopen(o.arquivo.c_str(), "wb");
  if (!f) throw Recusa("não foi possível gravar o arquivo '" + o.arquivo + "'");
  std::fclose(f);
  Desenho(periodos, o).desenhar();
}

std::string tituloDoGrafico(const OpcoesPrevisao& o, const std::string& nomeDoCodigo) {
  static const char* const kPor[] = {"por dia", "por semana", "por mês"};
  std::string t = "Fluxo de caixa";
  if (o.dimensao != ledger::DimensaoDoSaldo::global) {
    std::string d = nomeDaDimensao(o.dimensao);
    d[0] = static_cast<char>(d[0] - 'a' + 'A');
    t += " - " + d + " " + o.codigo;
    if (!nomeDoCodigo.empty()) t += " " + nomeDoCodigo;
  }
  return t + " - " + o.de.shortBr() + " a " + o.ate.shortBr() + " (" +
         kPor[static_cast<int>(o.por)] + ")";
}

}  // namespace fluxora::relatorios
