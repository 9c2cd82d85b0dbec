// The web face's pages read the library's reports: on a seeded random ledger, read over HTTP by
// a logged-in browser, the balance trees, the registers and the dashboard's daily flow show the
// rows `fluxora ... --formato json` writes.
#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "relatorios/razao_aleatorio.h"
#include "comum/saida.h"
#include "support/json_da_ferramenta.h"
#include "support/ledger_fixture.h"
#include "web/cliente.h"
#include "web/servidor.h"

namespace fluxora::testing {
namespace {

const DateTime kHoje = DateTime::fromSeconds(D(2027, 3, 20).seconds());

std::string semEscapes(std::string s) {
  for (const auto& [de, para] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                 {"&apos;", "'"},
                                 {"&lt;", "<"},
                                 {"&gt;", ">"},
                                 {"&amp;", "&"}})
    for (size_t i = 0; (i = s.find(de, i)) != std::string::npos; i += para.size())
      s.replace(i, de.size(), para);
  return s;
}

// An amount of the tool's JSON as the pages show it ("-1.234,56").
std::string paraPessoas(const json::Value& valor) {
  return comum::valorBr(*Currency::parse(valor.text()));
}

// The text between `inicio` and the next `fim` after `de`, and where it ends ("" and npos
// without `inicio`).
std::pair<std::string, size_t> entre(const std::string& html, const std::string& inicio,
                                     const std::string& fim, size_t de = 0) {
  const size_t a = html.find(inicio, de);
  if (a == std::string::npos) return {"", std::string::npos};
  const size_t b = html.find(fim, a + inicio.size());
  return {html.substr(a + inicio.size(), b - a - inicio.size()), b};
}

// A text with its tags left out.
std::string semTags(const std::string& html) {
  std::string t;
  bool naTag = false;
  for (char c : html) {
    if (c == '<' || c == '>')
      naTag = c == '<';
    else if (!naTag)
      t += c;
  }
  return t;
}

// The rows of `html` whose opening tag begins with `abertura`: the rest of that tag, then the
// text of each cell.
std::vector<std::vector<std::string>> linhas(const std::string& html, const std::string& abertura) {
  std::vector<std::vector<std::string>> v;
  for (auto [linha, fim] = entre(html, abertura, "</tr>"); fim != std::string::npos;
       std::tie(linha, fim) = entre(html, abertura, "</tr>", fim)) {
    std::vector<std::string> celulas = {linha.substr(0, linha.find('>'))};
    for (auto [celula, f] = entre(linha, "<td", "</td>"); f != std::string::npos;
         std::tie(celula, f) = entre(linha, "<td", "</td>", f))
      celulas.push_back(semTags(celula.substr(celula.find('>') + 1)));
    v.push_back(std::move(celulas));
  }
  return v;
}

// (code, balance) of each row of a balance tree.
std::vector<std::string> arvoreDaPagina(const std::string& html) {
  std::vector<std::string> v;
  for (const auto& c : linhas(html, "<tr class=\"nivel-")) v.push_back(c.at(1) + "|" + c.at(3));
  return v;
}

class LeiturasNaWeb : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    acrescentarCodigosEstranhos(raw());
    preencherAoAcaso(fx_, raw(), 31, 160);
    web::ConfiguracaoDoServidor c;
    c.banco = db_;
    c.porta = 0;
    c.threads = 4;
    c.registro = nullptr;
    c.hoje = [] { return kHoje; };
    servidor_ = std::make_unique<web::Servidor>(c);
    servidor_->abrir();
    servindo_ = std::thread([this] { servidor_->servir(); });
    navegador_ = std::make_unique<Navegador>(servidor_->porta());
    ASSERT_EQ(navegador_->entrar(kLogin, kSenha), 303) << navegador_->ultimaEntrada;
  }
  void TearDown() override {
    servidor_->parar();
    servindo_.join();
    LedgerTest::TearDown();
  }

  std::string pagina(const std::string& caminho) {
    auto r = navegador_->get(caminho);
    EXPECT_TRUE(r && r->status == 200) << caminho << (r ? ": " + r->body : "");
    return r ? r->body : "";
  }

  // (code, balance) of the tree of the tool's `saldos`, as the pages list it: the master rows
  // still in use, the removed ones and codes without one left out.
  std::vector<std::string> arvoreDaFerramenta(const std::string& dimensao, DateTime dia) {
    const json::Value arvore = jsonDaFerramenta(
        {"saldos", db_, "--data", dia.isoDate(), "--dimensao", dimensao, "--formato", "json"});
    std::vector<std::string> v;
    for (const json::Value& s : arvore.items()) {
      const std::string situacao = s.find("situacao")->text();
      if (situacao != "excluído" && situacao != "sem cadastro")
        v.push_back(s.find("codigo")->text() + "|" + paraPessoas(*s.find("saldo")));
    }
    return v;
  }

  std::unique_ptr<web::Servidor> servidor_;
  std::thread servindo_;
  std::unique_ptr<Navegador> navegador_;
};

TEST_F(LeiturasNaWeb, PaginasMostramAsLinhasDaFerramenta) {
  for (const char* dimensao : {"conta", "tipo", "centro", "parceiro"}) {
    const std::string html = pagina(std::string("/saldos?data=2027-03-25&dimensao=") + dimensao);
    EXPECT_EQ(arvoreDaPagina(html), arvoreDaFerramenta(dimensao, D(2027, 3, 25))) << dimensao;
  }

  // The register of an account over a period: the balance before it, then each row's.
  for (const char* conta : {"1", "1.0201"}) {
    const json::Value razao =
        jsonDaFerramenta({"razao", db_, "--conta", conta, "--de", "2027-03-08", "--ate",
                          "2027-03-16", "--formato", "json"});
    std::vector<std::string> esperadas;
    for (const json::Value& l : razao.items())
      if (!l.find("id")->isNull())
        esperadas.push_back(l.find("id")->text() + "|" + paraPessoas(*l.find("saldo")));
    ASSERT_LT(esperadas.size(), 50u) << "one page";
    const std::string html = pagina(std::string("/razao?dimensao=conta&codigo=") + conta +
                                    "&de=2027-03-08&ate=2027-03-16");
    std::vector<std::string> anterior, lidas;
    for (const auto& c : linhas(html, "<tr class=\"")) {
      if (c.front().rfind("saldo-anterior", 0) == 0) anterior.push_back(c.back());
      const std::string id = entre(c.front(), "data-id=\"", "\"").first;
      if (!id.empty()) lidas.push_back(id + "|" + c.back());
    }
    EXPECT_EQ(anterior, std::vector<std::string>{paraPessoas(*razao.items().front().find("saldo"))})
        << conta;
    EXPECT_EQ(lidas, esperadas) << conta;
  }

  // The dashboard: the account tree today and the global flow of each day, the chart's data.
  const std::string painel = pagina("/");
  EXPECT_EQ(arvoreDaPagina(painel), arvoreDaFerramenta("conta", kHoje));
  const json::Value grafico = jsonLido(semEscapes(entre(painel, "data-fluxo=\"", "\"").first));
  const json::Value dias =
      jsonDaFerramenta({"previsao", db_, "--de", "2027-02-18", "--ate", "2027-06-18", "--por",
                        "dia", "--hoje", kHoje.isoDate(), "--formato", "json"});
  ASSERT_EQ(grafico.find("saldo")->items().size(), dias.items().size());
  for (const auto& [noGrafico, naFerramenta] :
       {std::pair<const char*, const char*>{"saldo", "saldo_final"},
        {"entradasRealizadas", "entradas_realizadas"},
        {"saidasRealizadas", "saidas_realizadas"},
        {"vencidos", "lancamentos_vencidos"}}) {
    std::vector<std::string> a, b;
    for (const json::Value& v : grafico.find(noGrafico)->items()) a.push_back(v.text());
    for (const json::Value& d : dias.items()) b.push_back(d.find(naFerramenta)->text());
    EXPECT_EQ(a, b) << noGrafico;
  }
}

// Opened without a period, the register shows the current month, from the balance before it; with
// a state filter its balance column sums only the rows of that state, from their sum before the
// period (worked out here from the rows alone), and a state that counts in no balance has no
// balance column.
TEST_F(LeiturasNaWeb, ORazaoAbreNoMesEFiltradoSomaSoOQueMostra) {
  auto lidas = [](const std::string& html) {
    std::vector<std::string> v;
    for (const auto& c : linhas(html, "<tr class=\"")) {
      const std::string id = entre(c.front(), "data-id=\"", "\"").first;
      if (c.front().rfind("saldo-anterior", 0) == 0) v.push_back("anterior|" + c.back());
      if (!id.empty()) v.push_back(id + "|" + c.back());
    }
    return v;
  };
  const json::Value doMes =
      jsonDaFerramenta({"razao", db_, "--conta", "1.0201", "--de", "2027-03-01", "--ate",
                        "2027-03-31", "--formato", "json"});
  std::vector<std::string> esperadas{"anterior|" +
                                     paraPessoas(*doMes.items().front().find("saldo"))};
  for (const json::Value& l : doMes.items())
    if (!l.find("id")->isNull())
      esperadas.push_back(l.find("id")->text() + "|" + paraPessoas(*l.find("saldo")));
  ASSERT_LT(esperadas.size(), 51u) << "one page";
  const std::string mes = pagina("/razao?dimensao=conta&codigo=1.0201");
  EXPECT_EQ(lidas(mes), esperadas);
  EXPECT_NE(mes.find(R"(name="de" value="01/03/2027")"), std::string::npos);
  EXPECT_NE(mes.find(R"(name="ate" value="31/03/2027")"), std::string::npos);
  EXPECT_NE(mes.find("Conta 1.0201 · BANCO DO BRASIL, com os subcódigos, de 01/03/2027 a "
                     "31/03/2027"),
            std::string::npos);

  for (const char* situacao : {"?", "S", "N", "E"}) {
    auto c = raw().open(engine::Sql(
        "SELECT Id, Data, Valor, Realizado FROM Lancamentos WHERE CodConta LIKE '1%' ORDER BY "
        "DataId"));
    Currency soma;
    std::vector<std::string> esperado{""};
    while (c->next()) {
      if (c->text(3) != situacao) continue;
      const std::string valor = comum::valorBr(Currency::fromCents(c->integer(2)));
      if (std::string(situacao) != "N") soma = soma + Currency::fromCents(c->integer(2));
      if (c->text(1) < "2027-03-08") esperado.front() = "anterior|" + comum::valorBr(soma);
      if (c->text(1) >= "2027-03-08" && c->text(1) < "2027-03-17")
        esperado.push_back(std::to_string(c->integer(0)) + "|" +
                           (std::string(situacao) == "N" ? "não realizado" : comum::valorBr(soma)));
    }
    if (esperado.front().empty()) esperado.front() = "anterior|0,00";
    if (std::string(situacao) == "N") esperado.erase(esperado.begin());
    const std::string html = pagina(
        std::string("/razao?dimensao=conta&codigo=1&de=08/03/2027&ate=2027-03-16&situacao=") +
        (std::string(situacao) == "?" ? "%3F" : situacao));
    EXPECT_EQ(lidas(html), esperado) << situacao;
    EXPECT_NE(html.find(R"(id="sobre-o-saldo")"), std::string::npos) << situacao;
    EXPECT_EQ(html.find(R"(id="titulo-do-saldo")") == std::string::npos,
              std::string(situacao) == "N")
        << situacao;
  }
}

}  // namespace
}  // namespace fluxora::testing
