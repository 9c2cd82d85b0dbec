// The forecast chart of the demo ledger, read back: a valid SVG and a valid PNG of the size asked
// for, with the title, the legend, the axes' dates and amounts, and every series drawn.
#include "relatorios/grafico.h"

#include <gtest/gtest.h>

#include <map>

#include "relatorios/razao_fixo.h"
#include "comum/falhas.h"
#include "reports/previsao.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

using namespace relatorios;
using namespace reports;

class Grafico : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const ToolResult r = runTool({"demo", dir_->file("demo.db")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    db_ = openLedger(dir_->file("demo.db")).release();
  }
  static void TearDownTestSuite() {
    delete db_;
    delete dir_;
  }

  // The forecast of the demo's month by day, seen from the 15th.
  static OpcoesPrevisao janeiro() {
    OpcoesPrevisao o;
    o.de = D(2027, 1, 1);
    o.ate = D(2027, 1, 31);
    o.hoje = D(2027, 1, 15);
    return o;
  }
  // How many bars of each series the periods have.
  static std::map<std::string, int> barras(const std::vector<PeriodoDoFluxo>& p) {
    std::map<std::string, int> n;
    for (const PeriodoDoFluxo& x : p) {
      n["#2E7D32"] += !x.realizado.entradas.isZero();
      n["#A5D6A7"] += x.previsto.entradas != x.vencido.entradas;
      n["#C62828"] += !x.realizado.saidas.isZero();
      n["#EF9A9A"] += x.previsto.saidas != x.vencido.saidas;
      n["#EF6C00"] += !x.vencido.entradas.isZero() + !x.vencido.saidas.isZero();
    }
    return n;
  }
  static std::string desenhar(const std::string& nome) {
    const std::vector<PeriodoDoFluxo> p = preverFluxo(*db_, janeiro());
    OpcoesGrafico g;
    g.arquivo = dir_->file(nome);
    g.titulo = tituloDoGrafico(janeiro(), "");
    g.hoje = janeiro().hoje;
    desenharGrafico(p, g);
    const std::string leitor = "/usr/bin/python3 " + citado(std::string(FLUXORA_SOURCE_DIR) +
                                                            "/tests/relatorios/ler_grafico.py");
    const std::string tipo = nome.substr(nome.size() - 3);
    const Saida s = rodar(leitor + " " + tipo + " " + citado(g.arquivo), true);
    EXPECT_EQ(s.codigo, 0) << s.texto;
    return s.texto;
  }
  // The number after `"chave": ` in a one-line JSON text (0 when absent).
  static int numero(const std::string& json, const std::string& chave) {
    const size_t p = json.find("\"" + chave + "\": ");
    return p == std::string::npos ? 0 : std::stoi(json.substr(p + chave.size() + 4));
  }
  static std::string secao(const std::string& json, const std::string& chave) {
    const size_t p = json.find("\"" + chave + "\": {");
    return p == std::string::npos ? "" : json.substr(p, json.find('}', p) - p);
  }

  static TempDir* dir_;
  static engine::Connection* db_;
};
TempDir* Grafico::dir_ = nullptr;
engine::Connection* Grafico::db_ = nullptr;

TEST_F(Grafico, SvgComTituloLegendaEixosESeriesEArquivosRecusados) {
  const std::string svg = desenhar("fluxo.svg");
  EXPECT_NE(svg.find(R"("largura": "1200pt", "altura": "600pt", "viewBox": "0 0 1200 600")"),
            std::string::npos)
      << svg;
  for (const char* texto :
       {"Fluxo de caixa - 01/01/2027 a 31/01/2027 (por dia)", "Saldo realizado", "Saldo previsto",
        "Entradas realizadas", "Entradas previstas", "Saídas realizadas", "Saídas previstas",
        "Previstos vencidos", "hoje", "01/01", "15/01", "31/01", "R$ 0", "R$ 10.000", "R$ 20.000"})
    EXPECT_NE(svg.find(std::string("\"") + texto + "\""), std::string::npos) << texto;
  // Each bar is one filled shape in its series' colour; the legend shows one more.
  const std::string preenchidos = secao(svg, "preenchidos");
  for (const auto& [cor, n] : barras(preverFluxo(*db_, janeiro()))) {
    EXPECT_GT(n, 0) << cor;
    EXPECT_EQ(numero(preenchidos, cor), n + 1) << cor << " em " << preenchidos;
  }
  EXPECT_GT(numero(secao(svg, "tracados"), "#1565C0"), 2);  // the balance line, in two styles
  // A file of no known format, or one that cannot be written, is refused before PLplot opens it.
  OpcoesGrafico g;
  g.arquivo = dir_->file("fluxo.gif");
  const std::vector<PeriodoDoFluxo> p = preverFluxo(*db_, janeiro());
  EXPECT_NE(mensagemDe<comum::UsoIncorreto>([&] { desenharGrafico(p, g); }).find(".svg ou .png"),
            std::string::npos);
  g.arquivo = dir_->file("nao/existe.png");
  EXPECT_NE(mensagemDe<comum::Recusa>([&] { desenharGrafico(p, g); }).find("não foi possível gravar"),
            std::string::npos);
}

// Amounts of millions: labels in millions, so that they fit beside the axis.
TEST_F(Grafico, ValoresGrandesComRotulosCurtos) {
  std::vector<PeriodoDoFluxo> p(3);
  for (int i = 0; i < 3; ++i) {
    p[i].inicio = p[i].fim = D(2027, 1, 1 + i);
    p[i].saldoInicial = M(i == 0 ? "0" : "25000000");
    p[i].saldoFinal = M("25000000");
    p[i].previsto.entradas = i == 0 ? M("25000000") : Currency();
  }
  OpcoesGrafico g;
  g.arquivo = dir_->file("milhoes.svg");
  g.titulo = "milhões";
  g.hoje = D(2027, 1, 2);
  desenharGrafico(p, g);
  const Saida s =
      rodar("/usr/bin/python3 " +
                citado(std::string(FLUXORA_SOURCE_DIR) + "/tests/relatorios/ler_grafico.py") +
                " svg " + citado(g.arquivo),
            true);
  ASSERT_EQ(s.codigo, 0) << s.texto;
  for (const char* rotulo : {"\"R$ 0\"", "\"R$ 10 mi\"", "\"R$ 20 mi\""})
    EXPECT_NE(s.texto.find(rotulo), std::string::npos) << rotulo << " em " << s.texto;
  EXPECT_EQ(s.texto.find("\"R$ 10.000.000\""), std::string::npos) << s.texto;
}

TEST_F(Grafico, PngDoTamanhoPedidoComCadaSerieDesenhada) {
  const std::string png = desenhar("fluxo.png");
  EXPECT_EQ(png.rfind(R"({"largura": 1200, "altura": 600, )", 0), 0u) << png.substr(0, 80);
  const std::string cores = secao(png, "cores");
  EXPECT_GT(numero(cores, "#FFFFFF"), 600000);
  for (const char* cor : {"#1565C0", "#2E7D32", "#A5D6A7", "#C62828", "#EF9A9A", "#EF6C00"})
    EXPECT_GT(numero(cores, cor), 300) << cor;
}

}  // namespace
}  // namespace fluxora::testing
