// The web face against clients no browser would be: slow ones dripping a request, idle ones
// keeping connections, many from one address, oversized headers and bodies, paths that would
// forge the access log; and a session whose long work must not hold anyone else's page. Raw
// sockets, on a server of two workers whose limits are short.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <atomic>
#include <future>

#include "web/cliente.h"
#include "web/servidor_em_teste.h"

namespace fluxora::testing {
namespace {

using namespace std::chrono_literals;

const char* const kPedido = "GET /entrar HTTP/1.1\r\nHost: fluxora\r\n\r\n";

class Conexoes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    web::ConfiguracaoDoServidor c = configuracao(novoRazao(*dir_, "razao.db"));
    c.threads = 2;
    c.conexoes.prazoDoPedido = 1s;
    c.conexoes.ociosidade = 1s;
    c.conexoes.conexoesPorEndereco = 4;
    c.conexoes.maximoDoCorpo = 64 * 1024;
    servidor_ = new ServidorEmTeste(c);
  }
  static void TearDownTestSuite() {
    delete servidor_;
    delete dir_;
  }
  static int porta() { return servidor_->porta(); }
  // The status line of the answer to one request on a new connection from `origem`.
  static std::string statusDe(const std::string& origem, std::string_view pedido = kPedido) {
    Soquete s(porta(), origem);
    s.enviar(pedido);
    const std::string r = s.resposta(3s);
    return r.substr(0, r.find("\r\n"));
  }

  static TempDir* dir_;
  static ServidorEmTeste* servidor_;
};

TempDir* Conexoes::dir_ = nullptr;
ServidorEmTeste* Conexoes::servidor_ = nullptr;

// Eight connections dripping their requests a byte at a time and three kept alive without a
// word hold neither of the two workers: new clients are answered meanwhile. Each dripping one
// gets 408 once its request has taken longer than allowed; each idle one is closed.
TEST_F(Conexoes, SlowAndIdleClientsHoldNoWorkerAndAreCutAtTheirTime) {
  std::vector<std::unique_ptr<Soquete>> ociosos, lentos;
  for (int i = 0; i < 3; ++i) {
    ociosos.push_back(std::make_unique<Soquete>(porta(), "127.0.0.3"));
    ociosos.back()->enviar(kPedido);
    ASSERT_EQ(ociosos.back()->resposta(3s).rfind("HTTP/1.1 200", 0), 0u);
  }
  for (const char* origem : {"127.0.0.2", "127.0.0.4"})
    for (int i = 0; i < 4; ++i) lentos.push_back(std::make_unique<Soquete>(porta(), origem));
  const std::string gota = "GET /entrar HTTP/1.1\r\nHost: fluxora\r\n";
  for (auto& s : lentos) s->enviar(gota.substr(0, 1));
  std::atomic<bool> pingando{true};
  std::thread conta([&] {
    for (size_t i = 1; pingando && i < gota.size(); ++i) {
      std::this_thread::sleep_for(100ms);
      for (auto& s : lentos) s->enviar(gota.substr(i, 1));
    }
  });
  std::this_thread::sleep_for(250ms);  // a few drops in
  for (int i = 0; i < 3; ++i) EXPECT_EQ(statusDe("127.0.0.1"), "HTTP/1.1 200 OK") << i;
  pingando = false;
  conta.join();
  for (auto& s : lentos) {
    const std::string r = s->resposta(3s);
    EXPECT_EQ(r.rfind("HTTP/1.1 408", 0), 0u) << r;
    EXPECT_NE(r.find("O pedido não chegou inteiro em 1 s"), std::string::npos) << r;
    EXPECT_TRUE(s->fechaDepoisDoFimDoEnvio(3s));
  }
  for (auto& s : ociosos) {
    bool fechou = false;
    EXPECT_EQ(s->receber(3s, &fechou), "");
    EXPECT_TRUE(fechou);
  }
}

// The server's end of a connection, found among this process's sockets by its two addresses.
int socketDoServidor(const Soquete& cliente) {
  sockaddr_in meu{}, dele{};
  socklen_t n = sizeof meu;
  ::getsockname(cliente.fd(), reinterpret_cast<sockaddr*>(&meu), &n);
  n = sizeof dele;
  ::getpeername(cliente.fd(), reinterpret_cast<sockaddr*>(&dele), &n);
  DIR* d = ::opendir("/proc/self/fd");
  int achado = -1;
  while (dirent* e = ::readdir(d)) {
    const int fd = std::atoi(e->d_name);
    sockaddr_in a{}, b{};
    socklen_t na = sizeof a, nb = sizeof b;
    if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &na) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&b), &nb) != 0 || a.sin_family != AF_INET)
      continue;
    if (a.sin_port == dele.sin_port && b.sin_port == meu.sin_port &&
        b.sin_addr.s_addr == meu.sin_addr.s_addr)
      achado = fd;
  }
  ::closedir(d);
  return achado;
}

// An answer leaves in full at once: the server's sockets do not wait for more to send (Nagle's
// algorithm), and a kept-alive connection answers one request after the other.
TEST_F(Conexoes, AnswersAreSentWithoutWaitingForMoreToSend) {
  Soquete s(porta(), "127.0.0.5");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.enviar(kPedido));
    EXPECT_EQ(s.resposta(3s).rfind("HTTP/1.1 200", 0), 0u) << i;
  }
  const int servidor = socketDoServidor(s);
  ASSERT_GE(servidor, 0);
  int nodelay = 0;
  socklen_t n = sizeof nodelay;
  ASSERT_EQ(::getsockopt(servidor, IPPROTO_TCP, TCP_NODELAY, &nodelay, &n), 0);
  EXPECT_EQ(nodelay, 1);
}

TEST_F(Conexoes, HeadersOverTheirLimitAreRefusedWith431) {
  auto cabecalhos = [](size_t total) {
    std::string h = "GET /entrar HTTP/1.1\r\nHost: fluxora\r\n";
    for (int i = 0; h.size() < total; ++i)
      h += "X-Enchimento-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    return h;
  };
  Soquete grande(porta(), "127.0.0.6");
  grande.enviar(cabecalhos(70 * 1024));  // no end of the head yet, and already too much
  const std::string r = grande.resposta(3s);
  EXPECT_EQ(r.rfind("HTTP/1.1 431", 0), 0u) << r.substr(0, 200);
  EXPECT_NE(r.find("Os cabeçalhos do pedido passam do tamanho aceito (64 KiB)"), std::string::npos);
  EXPECT_TRUE(grande.fechaDepoisDoFimDoEnvio(3s));
  EXPECT_EQ(statusDe("127.0.0.6", cabecalhos(60 * 1024) + "\r\n"), "HTTP/1.1 200 OK");
}

TEST_F(Conexoes, AnAddressMayHoldOnlySoManyConnections) {
  std::vector<std::unique_ptr<Soquete>> abertas;
  for (int i = 0; i < 4; ++i) abertas.push_back(std::make_unique<Soquete>(porta(), "127.0.0.7"));
  EXPECT_EQ(statusDe("127.0.0.8"), "HTTP/1.1 200 OK");  // another address is served
  Soquete quinta(porta(), "127.0.0.7");
  const std::string r = quinta.resposta(3s);
  EXPECT_EQ(r.rfind("HTTP/1.1 503", 0), 0u) << r;
  EXPECT_NE(r.find("Retry-After: 5"), std::string::npos);
  EXPECT_NE(r.find("Conexões demais abertas (até 4 por endereço, 512 ao todo)"), std::string::npos);
  EXPECT_TRUE(quinta.fechaDepoisDoFimDoEnvio(3s));
  abertas.clear();
  std::string depois;
  for (int i = 0; i < 30 && depois != "HTTP/1.1 200 OK"; ++i, std::this_thread::sleep_for(50ms))
    depois = statusDe("127.0.0.7");
  EXPECT_EQ(depois, "HTTP/1.1 200 OK");
}

// A body over the limit is refused on its declaration, before it is sent; POST /api answers in
// the contract's failure form.
TEST_F(Conexoes, ABodyOverItsLimitIsRefusedBeforeItComesAndTheApiSaysSoInItsForm) {
  for (const char* caminho : {"/api", "/entrar"}) {
    Soquete s(porta(), "127.0.0.9");
    s.enviar(std::string("POST ") + caminho +
             " HTTP/1.1\r\nHost: fluxora\r\nContent-Type: application/json\r\nContent-Length: "
             "100000\r\n\r\n");
    const std::string r = s.resposta(3s);
    EXPECT_EQ(r.rfind("HTTP/1.1 413", 0), 0u) << r;
    const std::string corpo = r.substr(r.find("\r\n\r\n") + 4);
    if (std::string(caminho) == "/api")
      EXPECT_EQ(
          corpo,
          R"({"ok":false,"erro":{"numero":5,"descricao":"O pedido passa do tamanho aceito (64 KiB): nada foi feito.","origem":"fluxora servir"}})"
          "\n");
    else
      EXPECT_NE(corpo.find("O pedido passa do tamanho aceito (64 KiB)"), std::string::npos);
  }
}

TEST_F(Conexoes, NoRequestWritesALineOfItsOwnInTheAccessLog) {
  for (const char* caminho : {"/x%0a127.0.0.1%20GET%20/forjado%20200", "/y%1b%5b2J%0d"})
    EXPECT_EQ(statusDe("127.0.0.10",
                       std::string("GET ") + caminho + " HTTP/1.1\r\nHost: fluxora\r\n\r\n"),
              "HTTP/1.1 404 Not Found");
  const std::string log = servidor_->registro();
  EXPECT_NE(log.find("127.0.0.10 GET /x\\x0A127.0.0.1 GET /forjado 200 404\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("127.0.0.10 GET /y\\x1B[2J\\x0D 404\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n127.0.0.1 GET /forjado"), std::string::npos);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(log.find('\r'), std::string::npos);
}

// A session that sends more than it may at once is told so at once, so that its long queries
// hold no worker another user's page needs.
TEST(ConexoesDeUmaSessao, OneSessionsLongWorkHoldsNoOtherUsersPage) {
  TempDir dir;
  web::ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  c.threads = 4;
  c.pedidosPorSessao = 2;
  ServidorEmTeste s(c);
  Navegador maria(s.porta()), joao(s.porta());
  ASSERT_EQ(maria.entrar("maria", kSenhaMaria), 303);
  ASSERT_EQ(joao.entrar("joao", kSenhaJoao), 303);
  const std::string token = maria.token();
  const std::string longa =
      R"({"op":"AbrirRecordsetFX","SQL":"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) SELECT count(*) FROM c"})";
  std::atomic<int> terminadas{0}, lotadas{0};
  std::vector<std::future<void>> pedidos;
  for (int i = 0; i < 6; ++i) {
    pedidos.push_back(std::async(std::launch::async, [&] {
      Navegador outra(s.porta());
      outra.cookies = maria.cookies;
      auto r = outra.api(longa, token);
      if (r && r->status == 503 &&
          r->body.find("já tem 2 pedidos em andamento") != std::string::npos)
        ++lotadas;
      else if (r && r->status == 200)
        ++terminadas;
    }));
  }
  std::this_thread::sleep_for(100ms);
  auto painel = joao.get("/");
  const int antes = terminadas;  // maria's accepted queries done when joao's page came
  for (auto& p : pedidos) p.get();
  ASSERT_TRUE(painel);
  EXPECT_EQ(painel->status, 200);
  EXPECT_EQ(lotadas, 4);
  EXPECT_EQ(terminadas, 2);
  EXPECT_LT(antes, 2);
}

}  // namespace
}  // namespace fluxora::testing
