// The reconciliation page of the web face over HTTP: an account's statement lines beside their
// proposals, every text escaped, and each proposal accepted through POST /api as the page's forms
// send it.
#include <gtest/gtest.h>

#include <thread>

#include "conciliacao/extratos.h"
#include "web/cliente.h"
#include "web/servidor.h"

namespace fluxora::testing {
namespace {

// Each test gets its own server, run on a second thread over the database the base fixture made,
// so requests take the same HTTP path a browser's would.
class ConciliacaoWeb : public ConciliacaoTest {
 protected:
  void SetUp() override {
    ConciliacaoTest::SetUp();
    // This forecast agrees with a line of the imported statement in value, day, document and the
    // word ALUGUEL, the four reasons the page is later expected to give.
    aluguel = prever(5, "-1850", "ALUGUEL DE MARÇO", "2.02", "ALUG03");
    importar(extrato("marco-1252.ofx"));
    // Built in memory instead of read from a file, so that a statement line's name can hold markup
    // the page has to escape.
    ExtratoLido hostil;
    hostil.Arquivo = "hostil.csv";
    hostil.Formato = "CSV";
    hostil.Digest = "0";
    LinhaLida l;
    l.Data = D(2027, 3, 30);
    l.Valor = M("-1");
    l.Nome = "<script>alert('x')</script>";
    l.Onde = "linha 2";
    hostil.Linhas.push_back(l);
    CConciliacao::ImportarExtrato(hostil, "1.0201");
    web::ConfiguracaoDoServidor c;
    c.banco = db_;
    // Port 0 lets the system pick a free one; the tests ask porta() for it.
    c.porta = 0;
    c.registro = nullptr;
    servidor_ = std::make_unique<web::Servidor>(c);
    servidor_->abrir();
    thread_ = std::thread([this] { servidor_->servir(); });
  }
  void TearDown() override {
    // The order matters: join would wait forever on a server not told to stop, and the base
    // fixture is torn down only when no thread serves its database.
    servidor_->parar();
    thread_.join();
    ConciliacaoTest::TearDown();
  }

  int32_t aluguel = 0;
  std::unique_ptr<web::Servidor> servidor_;
  std::thread thread_;
};

TEST_F(ConciliacaoWeb, ThePageShowsTheLinesBesideTheirProposalsAndAcceptsThem) {
  Navegador n(servidor_->porta());
  ASSERT_EQ(n.entrar(kLogin, kSenha), 303);
  auto r = n.get("/conciliacao");  // the only account with statements
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // Refers into the answer held by r, so it is good only until r is assigned again; formulario
  // below is a copy and outlives it.
  const std::string& pagina = r->body;
  EXPECT_NE(pagina.find(R"(<a href="/conciliacao" aria-current="page">Conciliação</a>)"),
            std::string::npos);
  EXPECT_NE(pagina.find("PAGTO ALUGUEL MARÇO"), std::string::npos);
  EXPECT_NE(pagina.find("mesmo valor; mesmo dia; documento igual; histórico parecido (ALUGUEL)"),
            std::string::npos);
  EXPECT_NE(pagina.find(R"(id="saldo-banco">9.919,70)"), std::string::npos);
  // Finding the escaped text first proves the row is there, so the missing raw tag cannot pass
  // merely because the line was left out.
  EXPECT_NE(pagina.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(pagina.find("<script>alert"), std::string::npos);
  // The proposal's own form, as the page's script sends it.
  const size_t decisoes = pagina.find(R"(id="decisoes-1")");
  ASSERT_NE(decisoes, std::string::npos);
  const std::string formulario =
      pagina.substr(decisoes, pagina.find("</form>", decisoes) - decisoes);
  EXPECT_NE(formulario.find(R"(data-op="ConciliarLinhaFX")"), std::string::npos) << formulario;
  EXPECT_NE(formulario.find(R"(name="Lancamentos" value=")" + std::to_string(aluguel) + "\""),
            std::string::npos)
      << formulario;

  const std::string token = n.token();
  EXPECT_NE(formulario.find(R"(name="csrf" value=")" + token + "\""), std::string::npos)
      << formulario;
  r = n.api(R"({"op":"ConciliarLinhaFX","IdLinha":"1","IdConcorrencia":"0","Lancamentos":")" +
                std::to_string(aluguel) + R"("})",
            token);
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find(R"("situacao":"conciliada")"), std::string::npos) << r->body;
  // The same request again: the line was reconciled just above, so it is no longer there to
  // accept.
  r = n.api(R"({"op":"ConciliarLinhaFX","IdLinha":"1","IdConcorrencia":"0","Lancamentos":")" +
                std::to_string(aluguel) + R"("})",
            token);
  EXPECT_NE(r->body.find("A linha 1 do extrato não foi localizada"), std::string::npos) << r->body;
  // An empty token makes api() leave out X-CSRF-Token while the session's cookie still goes.
  r = n.api(R"({"op":"AplicarConciliacaoFX","CodConta":"1.0201"})", "");
  EXPECT_EQ(r->status, 403);  // without the session's token nothing is done

  r = n.get("/conciliacao?conta=1.0201&dias=3");
  EXPECT_EQ(r->body.find(R"(id="decisoes-1")"), std::string::npos);
  EXPECT_NE(r->body.find(R"(<a href="/lancamento?id=)" + std::to_string(aluguel) + "\""),
            std::string::npos);
  r = n.get("/conciliacao?conta=1.0201&dias=muitos");
  EXPECT_EQ(r->status, 400);
  EXPECT_NE(r->body.find("Número inválido em &apos;dias&apos;."), std::string::npos) << r->body;
}

}  // namespace
}  // namespace fluxora::testing
