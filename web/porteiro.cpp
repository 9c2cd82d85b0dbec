#include "web/porteiro.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fluxora::web {

namespace {

using Relogio = std::chrono::steady_clock;

constexpr ssize_t kEspera = -1;  // the operation must wait for the socket
constexpr ssize_t kFalha = -2;
// After an answer that closes the connection, what the client still sends is read and dropped
// for this long, so that its arrival does not reset the connection before the answer is read.
constexpr std::chrono::milliseconds kDrenagem{2000};

// How a connection's bytes pass: the socket itself, or TLS over it. Both without blocking: an
// operation that must wait says whether it waits for the socket to be readable or writable.
class Transporte {
 public:
  Transporte(int fd, SSL_CTX* tls) : fd_(fd) {
    if (!tls) return;
    ssl_ = SSL_new(tls);
    if (ssl_) {
      SSL_set_fd(ssl_, fd_);
      SSL_set_accept_state(ssl_);
      SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    }
  }
  ~Transporte() {
    if (ssl_) SSL_free(ssl_);
    ::close(fd_);
  }
  Transporte(const Transporte&) = delete;
  Transporte& operator=(const Transporte&) = delete;

  bool valido(SSL_CTX* tls) const { return !tls || ssl_; }
  bool esperaEscrita() const { return esperaEscrita_; }

  ssize_t ler(char* p, size_t n) {
    if (!ssl_) {
      const ssize_t r = ::recv(fd_, p, n, 0);
      esperaEscrita_ = false;
      if (r >= 0) return r;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kEspera : kFalha;
    }
    size_t lidos = 0;
    if (SSL_read_ex(ssl_, p, n, &lidos) == 1) return static_cast<ssize_t>(lidos);
    return resultadoTls(SSL_get_error(ssl_, 0));
  }

  ssize_t escrever(const char* p, size_t n) {
    if (!ssl_) {
      const ssize_t r = ::send(fd_, p, n, MSG_NOSIGNAL);
      esperaEscrita_ = true;
      if (r >= 0) return r;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kEspera : kFalha;
    }
    size_t escritos = 0;
    if (SSL_write_ex(ssl_, p, n, &escritos) == 1) return static_cast<ssize_t>(escritos);
    return resultadoTls(SSL_get_error(ssl_, 0));
  }

  // Nothing more will be sent: TLS says so, then the socket's sending side is shut.
  void encerrarEscrita() {
    if (ssl_ && SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_WR);
  }

 private:
  ssize_t resultadoTls(int erro) {
    if (erro == SSL_ERROR_WANT_READ || erro == SSL_ERROR_WANT_WRITE) {
      esperaEscrita_ = erro == SSL_ERROR_WANT_WRITE;
      return kEspera;
    }
    ERR_clear_error();
    return erro == SSL_ERROR_ZERO_RETURN ? 0 : kFalha;
  }

  int fd_;
  SSL* ssl_ = nullptr;
  bool esperaEscrita_ = false;
};

std::string enderecoDe(int fd, int& porta) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  porta = 0;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "";
  char texto[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
    porta = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
    porta = ntohs(v6->sin6_port);
  }
  return texto;
}

bool igualSemCaixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view semBrancos(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Conexao {
  // fechada: closed, and gone at the loop's next sweep (so that no caller meets it freed).
  enum class Estado { lendo, atendendo, escrevendo, drenando, fechada };

  uint64_t id = 0;
  std::unique_ptr<Transporte> t;
  std::string endereco;
  int porta = 0;
  bool contada = false;  // counts against its address's connections (a refused one does not)
  Estado estado = Estado::lendo;
  bool registrada = false;  // in the epoll set
  uint32_t interesse = 0;
  Relogio::time_point prazo;

  // The request being read: its bytes, where the search for the end of its head resumes, the
  // size of its head once it has come, its declared body, whether a byte of it has come.
  std::string entrada;
  size_t procurado = 0, cabecalho = 0, corpo = 0;
  bool comecou = false;
  size_t pedidos = 0;

  std::string saida;  // what is still to be sent
  size_t enviado = 0;
  bool fecharDepois = false;
};

struct Trabalho {
  uint64_t id;
  std::string pedido, endereco;
  int porta;
  bool ultimo;
};

}  // namespace

struct Porteiro::Impl {
  Impl(LimitesDasConexoes l, SSL_CTX* c, Atender a, Recusar r)
      : lim(l), tls(c), atender(std::move(a)), recusar(std::move(r)) {}

  const LimitesDasConexoes lim;
  SSL_CTX* const tls;
  const Atender atender;
  const Recusar recusar;
  int ep = -1, acordar = -1;
  std::thread laco;
  std::vector<std::thread> trabalhadores;

  // Between the threads.
  std::mutex mutex;
  std::deque<int> novos;
  std::deque<std::pair<uint64_t, Atendimento>> prontos;
  bool encerrando = false;
  std::mutex mutexDosTrabalhos;
  std::condition_variable haTrabalho;
  std::deque<Trabalho> trabalhos;
  bool fimDosTrabalhos = false;

  // The loop's own.
  std::unordered_map<int, std::unique_ptr<Conexao>> porSocket;
  std::unordered_map<uint64_t, int> socketDe;
  std::vector<int> fechadas;                  // closed since the last sweep, by socket
  std::map<std::string, size_t> porEndereco;  // the connections counted, by address
  size_t contadas = 0;
  uint64_t ultimoId = 0;
  bool parando = false;

  void sinalizar() {
    const uint64_t um = 1;
    [[maybe_unused]] const ssize_t n = ::write(acordar, &um, sizeof um);
  }

  // ---- the loop ----------------------------------------------------------------------------

  void rodar() {
    epoll_event eventos[64];
    for (;;) {
      const int n = ::epoll_wait(ep, eventos, 64, esperaAtePrazo());
      for (int i = 0; i < n; ++i) {
        if (eventos[i].data.fd == acordar) {
          uint64_t v;
          [[maybe_unused]] const ssize_t r = ::read(acordar, &v, sizeof v);
          continue;
        }
        if (Conexao* c = achar(eventos[i].data.fd)) atividade(*c);
      }
      varrer();
      admitirNovas();
      entregarProntos();
      vencerPrazos();
      varrer();
      if (parando && std::none_of(porSocket.begin(), porSocket.end(), [](const auto& p) {
            return p.second->estado == Conexao::Estado::atendendo ||
                   p.second->estado == Conexao::Estado::escrevendo;
          }))
        break;
    }
    for (auto& [fd, c] : porSocket) fechar(*c);
    varrer();
  }

  int esperaAtePrazo() const {
    auto espera = std::chrono::milliseconds(1000);
    const auto agora = Relogio::now();
    for (const auto& [fd, c] : porSocket) {
      if (c->estado == Conexao::Estado::atendendo || c->estado == Conexao::Estado::fechada)
        continue;
      espera = std::min(espera, std::chrono::ceil<std::chrono::milliseconds>(c->prazo - agora));
    }
    return static_cast<int>(std::max<int64_t>(0, espera.count()));
  }

  Conexao* achar(int fd) {
    auto it = porSocket.find(fd);
    return it == porSocket.end() ? nullptr : it->second.get();
  }

  void atividade(Conexao& c) {
    switch (c.estado) {
      case Conexao::Estado::lendo:
        if (!c.saida.empty() && !enviar(c)) return;
        return ler(c);
      case Conexao::Estado::escrevendo:
        return escrever(c);
      case Conexao::Estado::drenando:
        return drenar(c);
      case Conexao::Estado::atendendo:
      case Conexao::Estado::fechada:
        return;
    }
  }

  void admitirNovas() {
    std::deque<int> chegadas;
    {
      std::lock_guard<std::mutex> l(mutex);
      chegadas.swap(novos);
      if (encerrando && !parando) pararDeLer();
    }
    for (int fd : chegadas) admitir(fd);
  }

  void admitir(int fd) {
    if (parando || porSocket.size() >= 2 * lim.maximoDeConexoes) {
      ::close(fd);
      return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int sim = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    auto c = std::make_unique<Conexao>();
    c->id = ++ultimoId;
    c->endereco = enderecoDe(fd, c->porta);
    c->t = std::make_unique<Transporte>(fd, tls);
    if (!c->t->valido(tls)) return;  // the transport closes the socket
    Conexao& nova = *c;
    socketDe[c->id] = fd;
    porSocket[fd] = std::move(c);
    auto doEndereco = porEndereco.find(nova.endereco);
    if ((doEndereco != porEndereco.end() && doEndereco->second >= lim.conexoesPorEndereco) ||
        contadas >= lim.maximoDeConexoes)
      return recusarPedido(nova, 503);
    ++porEndereco[nova.endereco];
    ++contadas;
    nova.contada = true;
    nova.prazo = Relogio::now() + lim.ociosidade;
    interessar(nova, EPOLLIN);
  }

  // Stopping: what waits for a request, or is still coming, is closed; answers go on.
  void pararDeLer() {
    parando = true;
    std::vector<Conexao*> fora;
    for (auto& [fd, c] : porSocket)
      if (c->estado == Conexao::Estado::lendo || c->estado == Conexao::Estado::drenando)
        fora.push_back(c.get());
    for (Conexao* c : fora) fechar(*c);
  }

  void interessar(Conexao& c, uint32_t eventos) {
    const int fd = socketDe[c.id];
    if (eventos == 0) {
      if (c.registrada) ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
      c.registrada = false;
      return;
    }
    if (c.registrada && c.interesse == eventos) return;
    epoll_event ev{};
    ev.events = eventos;
    ev.data.fd = fd;
    ::epoll_ctl(ep, c.registrada ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev);
    c.registrada = true;
    c.interesse = eventos;
  }

  // What the connection waits for now: more of the request (and an interim answer to send), the
  // rest of an answer, the client's close.
  void interessarConforme(Conexao& c, bool leituraEsperaEscrita) {
    uint32_t e = 0;
    if (c.estado == Conexao::Estado::lendo || c.estado == Conexao::Estado::drenando)
      e |= leituraEsperaEscrita ? EPOLLOUT : EPOLLIN;
    if (!c.saida.empty()) e |= c.t->esperaEscrita() ? EPOLLOUT : EPOLLIN;
    interessar(c, e);
  }

  // ---- reading a request -------------------------------------------------------------------

  // How much of the request may be held: its head and declared body once the head has come,
  // else the head's limit and a little more (to know it was passed).
  size_t espacoDeLeitura(const Conexao& c) const {
    const size_t alvo = c.cabecalho ? c.cabecalho + c.corpo : lim.maximoDoCabecalho + 4;
    return c.entrada.size() >= alvo ? 0 : alvo - c.entrada.size();
  }

  void ler(Conexao& c) {
    char buf[16384];
    bool fim = false;
    for (size_t espaco; (espaco = espacoDeLeitura(c)) > 0;) {
      const ssize_t n = c.t->ler(buf, std::min(espaco, sizeof buf));
      if (n == kFalha) return fechar(c);
      if (n == kEspera) break;
      if (n == 0) {
        fim = true;
        break;
      }
      c.entrada.append(buf, static_cast<size_t>(n));
      if (!c.comecou) {
        c.comecou = true;
        c.prazo = Relogio::now() + lim.prazoDoPedido;
      }
    }
    const bool leituraEsperaEscrita = c.t->esperaEscrita();
    analisar(c);
    if (c.estado != Conexao::Estado::lendo) return;
    // The client closed before a whole request came.
    if (fim) return fechar(c);
    interessarConforme(c, leituraEsperaEscrita);
  }

  void analisar(Conexao& c) {
    if (!c.cabecalho) {
      const size_t fim = c.entrada.find("\r\n\r\n", c.procurado);
      if (fim == std::string::npos) {
        if (c.entrada.size() > lim.maximoDoCabecalho) return recusarPedido(c, 431);
        c.procurado = c.entrada.size() >= 3 ? c.entrada.size() - 3 : 0;
        return;
      }
      if (fim + 4 > lim.maximoDoCabecalho) return recusarPedido(c, 431);
      if (!lerEnquadramento(c, fim + 4)) return;
    }
    if (c.entrada.size() >= c.cabecalho + c.corpo) despachar(c);
  }

  // The request's framing from its head: the body it declares (Content-Length; a body of
  // another framing is refused with 411), an "Expect: 100-continue" answered here and taken
  // out of the head. False when the request was refused.
  bool lerEnquadramento(Conexao& c, size_t cabecalho) {
    std::optional<size_t> tamanho;
    size_t linha = c.entrada.find("\r\n") + 2;
    std::optional<std::pair<size_t, size_t>> expectativa;  // the line of "Expect", if any
    while (linha < cabecalho - 2) {
      const size_t fimDaLinha = c.entrada.find("\r\n", linha);
      const std::string_view l(c.entrada.data() + linha, fimDaLinha - linha);
      const size_t doisPontos = l.find(':');
      const std::string_view nome = semBrancos(l.substr(0, doisPontos));
      const std::string_view valor = doisPontos == std::string_view::npos
                                         ? std::string_view()
                                         : semBrancos(l.substr(doisPontos + 1));
      if (igualSemCaixa(nome, "Content-Length")) {
        if (valor.empty() || valor.size() > 18 ||
            !std::all_of(valor.begin(), valor.end(), [](char d) { return d >= '0' && d <= '9'; })) {
          recusarPedido(c, 400);
          return false;
        }
        const size_t n = std::stoull(std::string(valor));
        if (tamanho && *tamanho != n) {
          recusarPedido(c, 400);
          return false;
        }
        tamanho = n;
      } else if (igualSemCaixa(nome, "Transfer-Encoding")) {
        recusarPedido(c, 411);
        return false;
      } else if (igualSemCaixa(nome, "Expect") && igualSemCaixa(valor, "100-continue")) {
        expectativa = std::make_pair(linha, fimDaLinha + 2 - linha);
      }
      linha = fimDaLinha + 2;
    }
    const size_t corpo = tamanho.value_or(0);
    if (corpo > lim.maximoDoCorpo) {
      recusarPedido(c, 413);
      return false;
    }
    if (expectativa) {
      c.entrada.erase(expectativa->first, expectativa->second);
      cabecalho -= expectativa->second;
      if (c.entrada.size() < cabecalho + corpo) c.saida += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    c.cabecalho = cabecalho;
    c.corpo = corpo;
    return true;
  }

  void despachar(Conexao& c) {
    const size_t n = c.cabecalho + c.corpo;
    Trabalho t{c.id, c.entrada.substr(0, n), c.endereco, c.porta,
               ++c.pedidos >= lim.pedidosPorConexao || parando};
    c.entrada.erase(0, n);
    c.procurado = c.cabecalho = c.corpo = 0;
    c.comecou = false;
    c.estado = Conexao::Estado::atendendo;
    interessar(c, 0);
    {
      std::lock_guard<std::mutex> l(mutexDosTrabalhos);
      trabalhos.push_back(std::move(t));
    }
    haTrabalho.notify_one();
  }

  // The request line of what came ("" when it has not come whole): method and target.
  static std::pair<std::string, std::string> linhaDoPedido(const std::string& entrada) {
    const size_t fim = entrada.find("\r\n");
    if (fim == std::string::npos) return {};
    const std::string_view l(entrada.data(), fim);
    const size_t a = l.find(' '), b = a == std::string_view::npos ? a : l.find(' ', a + 1);
    if (b == std::string_view::npos) return {};
    return {std::string(l.substr(0, a)), std::string(l.substr(a + 1, b - a - 1))};
  }

  void recusarPedido(Conexao& c, int status) {
    const auto [metodo, alvo] = linhaDoPedido(c.entrada);
    c.saida += recusar(status, metodo, alvo, c.endereco);
    c.entrada.clear();
    c.fecharDepois = true;
    c.estado = Conexao::Estado::escrevendo;
    c.prazo = Relogio::now() + lim.prazoDaResposta;
    escrever(c);
  }

  // ---- answers -----------------------------------------------------------------------------

  void entregarProntos() {
    std::deque<std::pair<uint64_t, Atendimento>> feitos;
    {
      std::lock_guard<std::mutex> l(mutex);
      feitos.swap(prontos);
    }
    for (auto& [id, a] : feitos) {
      auto it = socketDe.find(id);
      if (it == socketDe.end()) continue;
      Conexao& c = *porSocket.at(it->second);
      c.saida += a.resposta;
      c.fecharDepois = a.fechar || parando;
      c.estado = Conexao::Estado::escrevendo;
      c.prazo = Relogio::now() + lim.prazoDaResposta;
      escrever(c);
    }
  }

  // Sends what it can of the pending answer; true when all of it is sent.
  bool enviar(Conexao& c) {
    while (c.enviado < c.saida.size()) {
      const ssize_t n = c.t->escrever(c.saida.data() + c.enviado, c.saida.size() - c.enviado);
      if (n == kFalha || n == 0) {
        fechar(c);
        return false;
      }
      if (n == kEspera) {
        interessarConforme(c, false);
        return false;
      }
      c.enviado += static_cast<size_t>(n);
    }
    c.saida.clear();
    c.enviado = 0;
    return true;
  }

  void escrever(Conexao& c) {
    if (!enviar(c)) return;
    if (c.fecharDepois || parando) return drenarAteFechar(c);
    // Kept alive: the next request may be here already (pipelined, or held by TLS).
    c.estado = Conexao::Estado::lendo;
    c.prazo = Relogio::now() + lim.ociosidade;
    ler(c);
  }

  void drenarAteFechar(Conexao& c) {
    c.t->encerrarEscrita();
    c.estado = Conexao::Estado::drenando;
    c.prazo = Relogio::now() + kDrenagem;
    drenar(c);
  }

  void drenar(Conexao& c) {
    char buf[16384];
    for (;;) {
      const ssize_t n = c.t->ler(buf, sizeof buf);
      if (n == kEspera) return interessarConforme(c, c.t->esperaEscrita());
      if (n <= 0) return fechar(c);
    }
  }

  void vencerPrazos() {
    const auto agora = Relogio::now();
    std::vector<Conexao*> vencidas;
    for (auto& [fd, c] : porSocket)
      if (c->estado != Conexao::Estado::atendendo && c->estado != Conexao::Estado::fechada &&
          agora >= c->prazo)
        vencidas.push_back(c.get());
    for (Conexao* c : vencidas) {
      if (c->estado == Conexao::Estado::lendo && c->comecou)
        recusarPedido(*c, 408);
      else
        fechar(*c);
    }
  }

  void fechar(Conexao& c) {
    if (c.estado == Conexao::Estado::fechada) return;
    interessar(c, 0);
    if (c.contada) {
      auto it = porEndereco.find(c.endereco);
      if (--it->second == 0) porEndereco.erase(it);
      --contadas;
    }
    c.estado = Conexao::Estado::fechada;
    fechadas.push_back(socketDe.at(c.id));
  }

  // The connections closed go, and their transports close their sockets: only here, before new
  // ones are admitted, so that a socket's number is never taken again while its closed
  // connection is still held.
  void varrer() {
    for (int fd : fechadas) {
      socketDe.erase(porSocket.at(fd)->id);
      porSocket.erase(fd);
    }
    fechadas.clear();
  }

  // ---- the workers -------------------------------------------------------------------------

  void trabalhar() {
    for (;;) {
      Trabalho t;
      {
        std::unique_lock<std::mutex> l(mutexDosTrabalhos);
        haTrabalho.wait(l, [&] { return fimDosTrabalhos || !trabalhos.empty(); });
        if (trabalhos.empty()) return;
        t = std::move(trabalhos.front());
        trabalhos.pop_front();
      }
      Atendimento a;
      try {
        a = atender(t.pedido, t.endereco, t.porta, t.ultimo);
      } catch (...) {
        a = {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
             true};
      }
      {
        std::lock_guard<std::mutex> l(mutex);
        prontos.emplace_back(t.id, std::move(a));
      }
      sinalizar();
    }
  }
};

Porteiro::Porteiro(LimitesDasConexoes limites, size_t trabalhadores, SSL_CTX* tls, Atender atender,
                   Recusar recusar)
    : impl_(std::make_unique<Impl>(limites, tls, std::move(atender), std::move(recusar))) {
  Impl& i = *impl_;
  i.ep = ::epoll_create1(EPOLL_CLOEXEC);
  i.acordar = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (i.ep < 0 || i.acordar < 0) throw std::runtime_error("epoll/eventfd indisponível");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = i.acordar;
  ::epoll_ctl(i.ep, EPOLL_CTL_ADD, i.acordar, &ev);
  for (size_t k = 0; k < std::max<size_t>(1, trabalhadores); ++k)
    i.trabalhadores.emplace_back([&i] { i.trabalhar(); });
  i.laco = std::thread([&i] { i.rodar(); });
}

Porteiro::~Porteiro() {
  encerrar();
  ::close(impl_->acordar);
  ::close(impl_->ep);
}

void Porteiro::receber(int socket) {
  Impl& i = *impl_;
  {
    std::lock_guard<std::mutex> l(i.mutex);
    if (i.encerrando) {
      ::close(socket);
      return;
    }
    i.novos.push_back(socket);
  }
  i.sinalizar();
}

void Porteiro::encerrar() {
  Impl& i = *impl_;
  {
    std::lock_guard<std::mutex> l(i.mutex);
    i.encerrando = true;
  }
  i.sinalizar();
  if (i.laco.joinable()) i.laco.join();
  {
    std::lock_guard<std::mutex> l(i.mutexDosTrabalhos);
    i.fimDosTrabalhos = true;
  }
  i.haTrabalho.notify_all();
  for (auto& t : i.trabalhadores)
    if (t.joinable()) t.join();
}

}  // namespace fluxora::web
