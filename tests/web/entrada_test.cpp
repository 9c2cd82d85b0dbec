// Logging in to the web face as an insider would try it: guessing a login's password from many
// addresses, all at once, between logins of one's own; logging in again and again to fill the
// server; and keeping a session after one's user was deactivated or its password changed.
#include <gtest/gtest.h>

#include <future>

#include "support/tool.h"
#include "web/cliente.h"
#include "web/servidor_em_teste.h"
#include "web/sessoes.h"

namespace fluxora::testing {
namespace {

using namespace std::chrono_literals;

// Failures of one login count wherever they come from, and a success of another login from the
// same addresses clears none of them: at the limit the login is blocked for the window, the
// right password too, and the login form says so beforehand.
TEST(Entradas, FailuresOfALoginCountFromEveryAddressAndNoOtherLoginClearsThem) {
  TempDir dir;
  ServidorEmTeste s(configuracao(novoRazao(dir, "razao.db")));
  EXPECT_NE(Navegador(s.porta()).get("/entrar")->body.find(
                "Depois de 5 tentativas sem sucesso, o acesso do usuário fica "
                "bloqueado por 15 min, mesmo com a senha certa."),
            std::string::npos);
  for (int i = 1; i <= 5; ++i) {
    const std::string origem = "127.0.1." + std::to_string(i);
    EXPECT_EQ(entrarDe(s.porta(), origem, "joao", "errada").status, 401) << i;
    EXPECT_EQ(entrarDe(s.porta(), origem, "maria", kSenhaMaria).status, 303) << i;
  }
  const Entrada certa = entrarDe(s.porta(), "127.0.1.9", "JOAO", kSenhaJoao);
  EXPECT_EQ(certa.status, 429);
  EXPECT_GE(std::atoi(certa.retryAfter.c_str()), 899) << certa.retryAfter;
  EXPECT_NE(certa.corpo.find("Acesso deste usuário bloqueado depois de 5 tentativas sem sucesso: "
                             "aguarde 15 min e tente de novo. Até lá nenhuma senha é conferida, "
                             "nem a certa."),
            std::string::npos)
      << certa.corpo;
  EXPECT_EQ(certa.cookieDaSessao, "");
  EXPECT_EQ(entrarDe(s.porta(), "127.0.1.9", "maria", kSenhaMaria).status, 303);
}

// Attempts of one login made at once, each from an address of its own, are tried no more than
// the limit allows: each is reserved before its password is judged.
TEST(Entradas, AttemptsMadeAtOnceCannotPassTheLimitTogether) {
  TempDir dir;
  web::ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  c.entradas.falhasPorLogin = 2;
  ServidorEmTeste s(c);
  std::vector<std::future<int>> tentativas;
  for (int i = 1; i <= 10; ++i)
    tentativas.push_back(std::async(std::launch::async, [&, i] {
      return entrarDe(s.porta(), "127.0.2." + std::to_string(i), "maria", "errada").status;
    }));
  std::map<int, int> porStatus;
  for (auto& t : tentativas) ++porStatus[t.get()];
  EXPECT_EQ(porStatus, (std::map<int, int>{{401, 2}, {429, 8}}));
  EXPECT_EQ(entrarDe(s.porta(), "127.0.2.20", "maria", kSenhaMaria).status, 429);
}

// The counting itself, with a window short enough to pass.
TEST(Entradas, TheCountOfALoginLastsItsWindowAndASuccessClearsOnlyItsOwn) {
  web::LimitesDeEntrada l;
  l.janela = 1s;
  web::Tentativas t(l);
  using R = web::Tentativas::Resultado;
  auto tentar = [&](const std::string& login, const std::string& endereco, R r) {
    const auto recusa = t.reservar(login, endereco);
    if (!recusa) t.concluir(login, endereco, r);
    return !recusa;
  };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(tentar("Ana", "e" + std::to_string(i), R::falhou));
  EXPECT_FALSE(tentar("ANA", "e9", R::acertou));  // logins compare without regard to case
  const auto recusa = t.reservar("ana", "e9");
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->doLogin);
  EXPECT_TRUE(tentar("bia", "e9", R::acertou));
  // Attempts being judged count until they are: a sixth cannot start beside five.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.reservar("carla", "f" + std::to_string(i)));
  EXPECT_TRUE(t.reservar("carla", "f9"));
  t.concluir("carla", "f0", R::indefinido);
  EXPECT_FALSE(t.reservar("carla", "f9"));
  // An address's failures make its next attempts wait; a success there clears its own login's.
  EXPECT_TRUE(tentar("davi", "g", R::falhou));
  EXPECT_TRUE(tentar("edu", "g", R::falhou));
  EXPECT_TRUE(tentar("davi", "g", R::acertou));  // davi's failure at "g" goes, edu's stays
  EXPECT_TRUE(tentar("edu", "g", R::falhou));
  EXPECT_TRUE(tentar("edu", "g", R::falhou));
  const auto doEndereco = t.reservar("fabio", "g");
  ASSERT_TRUE(doEndereco);
  EXPECT_FALSE(doEndereco->doLogin);
  std::this_thread::sleep_for(1100ms);
  EXPECT_TRUE(tentar("ana", "e9", R::acertou));  // the window has passed
  EXPECT_TRUE(tentar("fabio", "g", R::acertou));
}

// One user logging in again and again without keeping the cookie: each login closes that user's
// oldest session beyond its limit, so that everyone else can still log in.
TEST(SessoesDeUmUsuario, LoggingInAgainAndAgainLocksNoOneElseOut) {
  TempDir dir;
  web::ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  c.maximoDeSessoes = 6;
  ServidorEmTeste s(c);
  Navegador primeira(s.porta());
  ASSERT_EQ(primeira.entrar("maria", kSenhaMaria), 303);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Navegador(s.porta()).entrar("maria", kSenhaMaria), 303);
  auto r = primeira.get("/razao");
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/entrar?expirada=1&voltar=/razao");
  EXPECT_EQ(Navegador(s.porta()).entrar("joao", kSenhaJoao), 303);
  EXPECT_EQ(Navegador(s.porta()).entrar(kLogin, kSenha), 303);
}

// Every request checks that its user is still active with the password it logged in with.
TEST(SessoesDeUmUsuario, ASessionEndsOnceItsUserIsDeactivatedOrChangesPassword) {
  TempDir dir;
  const std::string db = novoRazao(dir, "razao.db");
  ServidorEmTeste s(configuracao(db));
  Navegador joao(s.porta()), outraDoJoao(s.porta()), maria(s.porta());
  ASSERT_EQ(joao.entrar("joao", kSenhaJoao), 303);
  ASSERT_EQ(outraDoJoao.entrar("joao", kSenhaJoao), 303);
  ASSERT_EQ(maria.entrar("maria", kSenhaMaria), 303);
  const std::string tokenDoJoao = joao.token(), tokenDaMaria = maria.token();
  auto lancamentos = [&] {
    return openLedger(db)->query(engine::Sql("SELECT count(*) FROM Lancamentos")).rows.at(0).at(0);
  };
  const std::string encerrada = "foi desativado ou a sua senha mudou";

  ASSERT_EQ(runTool({"usuario", db, "joao", "--inativar"}).exitCode, 0);
  const engine::Value antes = lancamentos();
  auto r = joao.api(lancamento("2027-03-05", "10.00", "depois de inativado"), tokenDoJoao);
  EXPECT_EQ(r->status, 401);
  EXPECT_NE(r->body.find(encerrada), std::string::npos) << r->body;
  EXPECT_EQ(lancamentos(), antes);
  auto pagina = outraDoJoao.get("/lancar");
  EXPECT_EQ(pagina->status, 303);
  EXPECT_EQ(pagina->get_header_value("Location"), "/entrar?encerrada=1&voltar=/lancar");
  EXPECT_NE(outraDoJoao.get("/entrar?encerrada=1")->body.find(encerrada), std::string::npos);
  EXPECT_EQ(joao.get("/")->status, 303);  // the session is gone for good
  auto daMaria = maria.api(lancamento("2027-03-05", "10.00", "da maria"), tokenDaMaria);
  EXPECT_EQ(daMaria->body.rfind(R"({"ok":true)", 0), 0u) << daMaria->body;

  ASSERT_EQ(runTool({"usuario", db, "joao", "--reativar"}).exitCode, 0);
  ASSERT_EQ(joao.entrar("joao", kSenhaJoao), 303);
  const std::string novoToken = joao.token();
  ASSERT_EQ(runTool({"usuario", db, "joao"}, "", {"FLUXORA_SENHA=outra-senha-do-joao"}).exitCode,
            0);
  r = joao.api(lancamento("2027-03-05", "10.00", "depois da troca"), novoToken);
  EXPECT_EQ(r->status, 401);
  EXPECT_NE(r->body.find(encerrada), std::string::npos) << r->body;
  EXPECT_EQ(lancamentos(), engine::Value(std::get<int64_t>(antes) + 1));  // maria's only
  EXPECT_EQ(joao.get("/")->status, 303);
  EXPECT_EQ(joao.entrar("joao", "outra-senha-do-joao"), 303);
  EXPECT_EQ(joao.get("/")->status, 200);
}

}  // namespace
}  // namespace fluxora::testing
