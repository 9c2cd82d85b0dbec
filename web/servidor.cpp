#include "web/servidor.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "automacao/automation.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "comum/json.h"
#include "interno/banco.h"
#include "web/conciliacao.h"
#include "web/paginas.h"
#include "web/recursos.h"

namespace fluxora::web {

using namespace comum;

namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kCookieDaSessao = "fluxora_sessao";
constexpr const char* kCookieDeEntrada = "fluxora_entrada";  // the login form's own token
constexpr const char* kOrigem = "fluxora servir";
constexpr int kNumeroDeRecusa = 5;  // the contract's number for a request it cannot take

const char* const kPoliticaDeConteudo =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

std::string cookie(const Request& req, const std::string& nome) {
  const std::string todos = req.get_header_value("Cookie");
  size_t i = 0;
  while (i < todos.size()) {
    size_t fim = todos.find(';', i);
    if (fim == std::string::npos) fim = todos.size();
    std::string par = todos.substr(i, fim - i);
    const size_t a = par.find_first_not_of(' ');
    par = a == std::string::npos ? "" : par.substr(a);
    const size_t igual = par.find('=');
    if (igual != std::string::npos && par.compare(0, igual, nome) == 0)
      return par.substr(igual + 1);
    i = fim + 1;
  }
  return "";
}

// The fields of a form body (application/x-www-form-urlencoded); the query string is not read.
httplib::Params camposDoFormulario(const Request& req) {
  httplib::Params p;
  httplib::detail::parse_query_text(req.body, p);
  return p;
}

std::string campo(const httplib::Params& p, const char* nome) {
  auto it = p.find(nome);
  return it == p.end() ? "" : it->second;
}

std::string falhaDoContrato(const std::string& descricao) {
  return json::dump(automacao::failure(kNumeroDeRecusa, descricao, kOrigem)) + "\n";
}

struct Aviso {
  Aviso(std::string d, std::string m = "", const char* c = "erro")
      : descricao(std::move(d)), mensagem(std::move(m)), classe(c) {}
  std::string descricao, mensagem;
  const char* classe;
};

// A text as the access log writes it: control characters and bytes outside ASCII escaped as
// \xNN (and the backslash doubled), so that no request can write a line of its own or reach
// the terminal.
std::string paraORegistro(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char x[5];
      std::snprintf(x, sizeof x, "\\x%02X", c);
      out += x;
    }
  }
  return out;
}

// A whole request, as the doorkeeper hands it over, read by cpp-httplib from memory; the answer
// it writes is kept for the doorkeeper to send.
class FluxoDoPedido final : public httplib::Stream {
 public:
  FluxoDoPedido(const std::string& pedido, const std::string& endereco, int porta)
      : pedido_(pedido), endereco_(endereco), porta_(porta) {}
  bool is_readable() const override { return lido_ < pedido_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* p, size_t n) override {
    n = std::min(n, pedido_.size() - lido_);
    std::memcpy(p, pedido_.data() + lido_, n);
    lido_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* p, size_t n) override {
    resposta_.append(p, n);
    return static_cast<ssize_t>(n);
  }
  void get_remote_ip_and_port(std::string& ip, int& porta) const override {
    ip = endereco_;
    porta = porta_;
  }
  void get_local_ip_and_port(std::string& ip, int& porta) const override {
    ip.clear();
    porta = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string& resposta() { return resposta_; }

 private:
  const std::string& pedido_;
  const std::string& endereco_;
  int porta_;
  size_t lido_ = 0;
  std::string resposta_;
};

// cpp-httplib runs every task it is given at once, on the thread that gives it: its accepting
// thread, which so hands each connection to the doorkeeper and goes back to accepting.
class NaHora final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// What the doorkeeper needs from the HTTP server: a whole request answered.
class Atendente {
 public:
  virtual ~Atendente() = default;
  virtual Porteiro::Atendimento atender(const std::string& pedido, const std::string& endereco,
                                        int porta, bool ultimo) = 0;
  virtual void ampliarFilaDeConexoes() = 0;
  Porteiro* porteiro = nullptr;  // where the accepted connections go
};

// cpp-httplib's routes and handlers behind the doorkeeper: its accepted sockets go to the
// doorkeeper instead of to threads of its own, and the requests come back whole.
template <class Base>
class HttpAtrasDoPorteiro final : public Base, public Atendente {
 public:
  template <class... A>
  explicit HttpAtrasDoPorteiro(A&&... a) : Base(std::forward<A>(a)...) {
    Base::new_task_queue = [] { return new NaHora; };
  }
  // cpp-httplib listens with a queue of 5 connections not yet accepted: a burst of browsers
  // would overflow it and wait for their connections to be tried again.
  void ampliarFilaDeConexoes() override { ::listen(this->svr_sock_, SOMAXCONN); }
  Porteiro::Atendimento atender(const std::string& pedido, const std::string& endereco, int porta,
                                bool ultimo) override {
    FluxoDoPedido fluxo(pedido, endereco, porta);
    bool fechou = false;
    const bool lido = this->process_request(fluxo, ultimo, fechou, nullptr);
    return {std::move(fluxo.resposta()), fechou || !lido || ultimo};
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    porteiro->receber(sock);
    return true;
  }
};

const char* razaoDoStatus(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
  }
  return "Error";
}

std::string tamanhoParaPessoas(size_t bytes) {
  return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                 : std::to_string(bytes >> 10) + " KiB";
}

// A user's words for how long to wait: "40 s", "15 min".
std::string esperaParaPessoas(std::chrono::seconds s) {
  if (s.count() < 120) return std::to_string(s.count()) + " s";
  return std::to_string((s.count() + 59) / 60) + " min";
}

}  // namespace

struct Servidor::Impl {
  explicit Impl(ConfiguracaoDoServidor c)
      : cfg(std::move(c)),
        sessoes(cfg.inatividade, cfg.maximoDeSessoes, cfg.sessoesPorUsuario),
        tentativas(cfg.entradas) {}

  ConfiguracaoDoServidor cfg;
  std::unique_ptr<httplib::Server> http;
  Atendente* atendente = nullptr;      // the same object as `http`
  SSL_CTX* tls = nullptr;              // its TLS context, under HTTPS
  std::unique_ptr<Porteiro> porteiro;  // goes before `http`: its workers call into it
  httplib::Headers cabecalhosPadrao;
  Sessoes sessoes;
  Tentativas tentativas;
  int porta = 0;
  bool parado = false, encerrado = false;  // under mutexDoZelador
  std::mutex mutexDoZelador;
  std::condition_variable acordarZelador;

  bool https() const { return !cfg.certificado.empty(); }
  DateTime hoje() const { return (cfg.hoje ? cfg.hoje() : DateTime::now()).dateOnly(); }
  Relogio::time_point prazo() const { return Relogio::now() + cfg.limiteDaRequisicao; }

  std::string atributosDoCookie() const {
    return std::string("; Path=/; HttpOnly; SameSite=Strict") + (https() ? "; Secure" : "");
  }

  void definirCookie(Response& res, const char* nome, const std::string& valor,
                     const char* extra = "") {
    res.set_header("Set-Cookie", std::string(nome) + "=" + valor + atributosDoCookie() + extra);
  }
  void apagarCookie(Response& res, const char* nome) {
    definirCookie(res, nome, "", "; Max-Age=0");
  }

  void redirecionar(Response& res, const std::string& para) {
    res.status = 303;
    res.set_header("Location", para);
  }

  // ---- rendering -------------------------------------------------------------------------

  Dados dadosBase(const std::string& titulo, const Sessao* s, const std::string& atual) {
    Dados d;
    d.set("titulo", titulo);
    if (s) {
      d.set("csrf", s->csrf);
      d.set("usuario", s->nome.empty() ? s->login : s->nome);
      d.set("login", s->login);
      kainjow::mustache::list menu;
      for (const auto& [href, nome] : std::initializer_list<std::pair<const char*, const char*>>{
               {"/", "Painel"},
               {"/razao", "Razão"},
               {"/saldos", "Saldos"},
               {"/lancar", "Lançar"},
               {"/conciliacao", "Conciliação"},
               {"/cadastros", "Cadastros"}}) {
        Dados m;
        m.set("href", href);
        m.set("nome", nome);
        m.set("atual", atual == href);
        menu.push_back(m);
      }
      d.set("menu", menu);
    }
    return d;
  }

  void comAviso(Dados& d, const Aviso& a) {
    Dados x;
    x.set("descricao", a.descricao);
    x.set("classe", a.classe);
    if (!a.mensagem.empty()) x.set("mensagem", a.mensagem);
    d.set("aviso", x);
  }

  void html(Response& res, int status, const std::string& modelo, const Dados& d) {
    res.status = status;
    res.set_content(renderizar(modelo, d), "text/html; charset=utf-8");
  }

  void pagina(Response& res, int status, const Sessao* s, const std::string& titulo, const Aviso& a,
              const std::string& voltar = "/",
              const std::string& textoDoVoltar = "Voltar ao painel") {
    Dados d = dadosBase(titulo, s, "");
    comAviso(d, a);
    d.set("voltar", voltar);
    d.set("textoDoVoltar", textoDoVoltar);
    html(res, status, "mensagem", d);
  }

  void ocupado(Response& res, const Sessao* s, bool api, Estacao::Resultado r) {
    const std::string texto =
        r == Estacao::Resultado::lotado
            ? "A sua sessão já tem " + std::to_string(cfg.pedidosPorSessao) +
                  " pedidos em andamento: este não foi feito. Espere que terminem e tente de novo."
            : "O servidor não conseguiu atender a tempo: a sua sessão ainda está ocupada com "
              "pedidos anteriores. Tente de novo em instantes.";
    res.set_header("Retry-After", "5");
    if (api) {
      res.status = 503;
      res.set_content(falhaDoContrato(texto), "application/json; charset=utf-8");
    } else {
      pagina(res, 503, s, "Servidor ocupado", {texto});
    }
  }

  // ---- sessions --------------------------------------------------------------------------

  std::shared_ptr<Sessao> sessaoDe(const Request& req) {
    const std::string id = cookie(req, kCookieDaSessao);
    return id.empty() ? nullptr : sessoes.achar(id);
  }

  // Whether the session's user is still active with the password the session logged in with,
  // read on the session's own connection before any of its work.
  static bool usuarioValido(const Sessao& s, engine::Connection& db) {
    engine::Sql sql("SELECT Senha, Inativo FROM Usuarios WHERE Id = ");
    sql.bind(int64_t{s.idUsuario});
    Recordset rs = AbrirRecordset(db, sql);
    return !rs.EOF_() && tokensIguais(NullToStr(rs.Field("Senha")), s.senhaGuardada) &&
           !VarToBool(rs.Field("Inativo"));
  }

  static constexpr const char* kUsuarioMudou =
      "A sua sessão foi encerrada: o usuário foi desativado ou a sua senha mudou. Entre "
      "novamente.";

  // Runs `trabalho` on the session's workstation once its user is still valid there. A user
  // deactivated or whose password changed ends the session: false, with `valido` false.
  template <class Trabalho>
  Estacao::Resultado naEstacao(Sessao& s, bool& valido, Trabalho trabalho) {
    valido = true;
    const Estacao::Resultado r = s.estacao->executar(
        [&](Fluxora& fx) {
          valido = usuarioValido(s, requireDatabase(FX_ERRO_NAO_INICIALIZADO));
          if (valido) trabalho(fx);
        },
        prazo());
    if (r == Estacao::Resultado::feito && !valido) sessoes.fechar(s.id);
    return r;
  }

  // A page read on the session's own connection; a refusal of the library (or of a filter)
  // is shown on the page as it is. Without a session, the login form.
  template <class Leitura>
  void paginaLida(const Request& req, Response& res, const std::string& modelo,
                  const std::string& titulo, const std::string& menu, Leitura leitura) {
    std::shared_ptr<Sessao> sessao = sessaoDe(req);
    if (!sessao) {
      const bool tinha = !cookie(req, kCookieDaSessao).empty();
      if (tinha) apagarCookie(res, kCookieDaSessao);
      return redirecionar(res, paraEntrar(tinha ? "expirada" : "", req.target));
    }
    Sessao& s = *sessao;
    Dados d = dadosBase(titulo, &s, menu);
    std::optional<Aviso> recusa;
    bool valido = true;
    const Estacao::Resultado r = naEstacao(s, valido, [&](Fluxora&) {
      try {
        leitura(d, requireDatabase(FX_ERRO_NAO_INICIALIZADO));
      } catch (const FluxoraError& e) {
        recusa = Aviso{e.descricao()};
      }
    });
    if (r != Estacao::Resultado::feito) return ocupado(res, &s, false, r);
    if (!valido) {
      apagarCookie(res, kCookieDaSessao);
      return redirecionar(res, paraEntrar("encerrada", req.target));
    }
    if (recusa) {
      comAviso(d, *recusa);
      d.set("voltar", req.path);
      d.set("textoDoVoltar", "Voltar sem o filtro");
      return html(res, 400, "mensagem", d);
    }
    d.set("grafico", modelo == "painel");
    html(res, 200, modelo, d);
  }

  // ---- routes ----------------------------------------------------------------------------

  void rotas() {
    httplib::Server& h = *http;
    h.Get("/entrar", [this](const Request& req, Response& res) {
      formularioDeEntrada(
          req, res, {}, "",
          destinoLocal(req.has_param("voltar") ? req.get_param_value("voltar") : ""));
    });
    h.Post("/entrar", [this](const Request& req, Response& res) { entrar(req, res); });
    h.Post("/sair", [this](const Request& req, Response& res) { sair(req, res); });
    h.Post("/api", [this](const Request& req, Response& res) { api(req, res); });
    h.Get("/favicon.ico", [](const Request&, Response& res) { res.status = 204; });
    h.Get("/estatico/([a-z.]+)", [this](const Request& req, Response& res) { estatico(req, res); });

    auto parametro = [](const Request& req) {
      return Parametro([&req](const char* nome) {
        return req.has_param(nome) ? std::optional<std::string>(req.get_param_value(nome))
                                   : std::nullopt;
      });
    };
    h.Get("/", [this](const Request& req, Response& res) {
      paginaLida(req, res, "painel", "Painel", "/",
                 [this](Dados& d, engine::Connection& db) { dadosDoPainel(d, db, hoje()); });
    });
    h.Get("/razao", [this, parametro](const Request& req, Response& res) {
      paginaLida(req, res, "razao", "Razão", "/razao", [&](Dados& d, engine::Connection& db) {
        dadosDoRazao(d, db, parametro(req), hoje());
      });
    });
    h.Get("/saldos", [this, parametro](const Request& req, Response& res) {
      paginaLida(req, res, "saldos", "Saldos", "/saldos", [&](Dados& d, engine::Connection& db) {
        dadosDosSaldos(d, db, parametro(req), hoje());
      });
    });
    h.Get("/lancamento", [this, parametro](const Request& req, Response& res) {
      paginaLida(req, res, "lancamento", "Lançamento", "/razao",
                 [&](Dados& d, engine::Connection& db) {
                   dadosDoLancamento(d, db, parametro(req), hoje());
                 });
    });
    h.Get("/lancar", [this](const Request& req, Response& res) {
      paginaLida(req, res, "lancar", "Lançar", "/lancar",
                 [this](Dados& d, engine::Connection& db) { dadosDeLancar(d, db, hoje()); });
    });
    h.Get("/conciliacao", [this, parametro](const Request& req, Response& res) {
      paginaLida(
          req, res, "conciliacao", "Conciliação bancária", "/conciliacao",
          [&](Dados& d, engine::Connection& db) { dadosDaConciliacao(d, db, parametro(req)); });
    });
    h.Get("/cadastros", [this](const Request& req, Response& res) {
      paginaLida(req, res, "cadastros", "Cadastros", "/cadastros",
                 [](Dados& d, engine::Connection& db) { dadosDosCadastros(d, db); });
    });
    h.set_error_handler([this](const Request& req, Response& res) {
      if (!res.body.empty()) return;
      if (res.status == 404 && req.path != "/api")
        pagina(res, 404, nullptr, "Página não encontrada", {"Não há página neste endereço."});
      else if (res.status >= 400)
        recusaDoServidor(res, res.status, req.path);
    });
    h.set_exception_handler([this](const Request&, Response& res, std::exception_ptr) {
      pagina(res, 500, nullptr, "Erro interno", {"Erro interno do servidor."});
    });
  }

  // ---- refusals before a route ------------------------------------------------------------

  // What a refusal of the server itself says, by its status.
  std::string textoDaRecusa(int status) const {
    const LimitesDasConexoes& l = cfg.conexoes;
    switch (status) {
      case 408:
        return "O pedido não chegou inteiro em " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(l.prazoDoPedido).count()) +
               " s: a conexão foi encerrada. Tente de novo.";
      case 411:
        return "O corpo do pedido deve declarar o seu tamanho (Content-Length).";
      case 413:
        return "O pedido passa do tamanho aceito (" + tamanhoParaPessoas(l.maximoDoCorpo) +
               "): nada foi feito.";
      case 431:
        return "Os cabeçalhos do pedido passam do tamanho aceito (" +
               tamanhoParaPessoas(l.maximoDoCabecalho) + "): nada foi feito.";
      case 503:
        return "Conexões demais abertas (até " + std::to_string(l.conexoesPorEndereco) +
               " por endereço, " + std::to_string(l.maximoDeConexoes) +
               " ao todo): tente de novo em instantes.";
    }
    return "O servidor não pôde atender o pedido.";
  }

  // The server's refusal: the contract's failure form for POST /api, a page otherwise.
  void recusaDoServidor(Response& res, int status, const std::string& caminho) {
    const std::string texto = textoDaRecusa(status);
    if (status == 503) res.set_header("Retry-After", "5");
    if (caminho == "/api") {
      res.status = status;
      res.set_content(falhaDoContrato(texto), "application/json; charset=utf-8");
    } else {
      pagina(res, status, nullptr, "Pedido recusado", {texto});
    }
  }

  // The whole answer to a request the doorkeeper refused, logged as cpp-httplib logs the rest.
  std::string recusaDoPorteiro(int status, const std::string& metodo, const std::string& alvo,
                               const std::string& endereco) {
    const std::string caminho = alvo.substr(0, alvo.find('?'));
    Response res;
    recusaDoServidor(res, status, caminho);
    registrar(endereco, metodo.empty() ? "-" : metodo, caminho.empty() ? "-" : caminho, status);
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + razaoDoStatus(status) + "\r\n";
    for (const auto& [k, v] : cabecalhosPadrao) r += k + ": " + v + "\r\n";
    for (const auto& [k, v] : res.headers) r += k + ": " + v + "\r\n";
    r += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
    return r + res.body;
  }

  void registrar(const std::string& endereco, const std::string& metodo, const std::string& caminho,
                 int status) {
    if (!cfg.registro) return;
    // The path only: never a query string, a header or a body.
    std::fprintf(cfg.registro, "%s %s %s %d\n", paraORegistro(endereco).c_str(),
                 paraORegistro(metodo).c_str(), paraORegistro(caminho).c_str(), status);
    std::fflush(cfg.registro);
  }

  // ---- logging in ------------------------------------------------------------------------

  // The login form, saying why (`motivo`: "expirada", "encerrada" or none), that leads back to
  // the page at `voltar` (a path of this server, with its query) after the login.
  static std::string paraEntrar(const std::string& motivo, const std::string& voltar) {
    std::string q = motivo.empty() ? "" : motivo + "=1";
    if (!destinoLocal(voltar).empty() && voltar != "/")
      q += (q.empty() ? "" : "&") + std::string("voltar=") +
           httplib::detail::encode_query_param(voltar);
    return q.empty() ? "/entrar" : "/entrar?" + q;
  }

  // `voltar` when it is a path of this server ("/lancamento?id=5"), else "": never another
  // site ("//outro", "/\\outro", "https:..."), a control character or an endless text.
  static std::string destinoLocal(const std::string& voltar) {
    if (voltar.size() < 1 || voltar.size() > 2048 || voltar[0] != '/') return "";
    if (voltar.size() > 1 && (voltar[1] == '/' || voltar[1] == '\\')) return "";
    for (unsigned char c : voltar)
      if (c <= 0x20 || c >= 0x7F) return "";
    return voltar;
  }

  // The login form's token: the one this browser's login cookie already holds, so that every
  // login form open in its tabs can be sent, or a new one.
  static std::string tokenDeEntrada(const Request& req) {
    const std::string t = cookie(req, kCookieDeEntrada);
    const bool valido =
        t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
    return valido ? t : tokenAleatorio();
  }

  void formularioDeEntrada(const Request& req, Response& res, const std::optional<Aviso>& a,
                           const std::string& ultimoUsuario, const std::string& voltar,
                           int status = 200) {
    if (!a && sessaoDe(req)) return redirecionar(res, voltar.empty() ? "/" : voltar);
    const std::string token = tokenDeEntrada(req);
    definirCookie(res, kCookieDeEntrada, token);
    Dados d = dadosBase("Entrar", nullptr, "");
    d.set("csrf", token);
    d.set("ultimoUsuario", ultimoUsuario);
    if (!voltar.empty()) d.set("voltar", voltar);
    d.set("falhasPorLogin", std::to_string(cfg.entradas.falhasPorLogin));
    d.set("janela", esperaParaPessoas(cfg.entradas.janela));
    if (a)
      comAviso(d, *a);
    else if (req.has_param("expirada"))
      comAviso(d, {"Sua sessão terminou por inatividade. Entre novamente.", "", "info"});
    else if (req.has_param("encerrada"))
      comAviso(d, {kUsuarioMudou, "", "info"});
    else if (req.has_param("saiu"))
      comAviso(d, {"Você saiu do Fluxora.", "", "info"});
    html(res, status, "entrar", d);
  }

  void entrar(const Request& req, Response& res) {
    if (req.target.find('?') != std::string::npos)
      return formularioDeEntrada(req, res, Aviso{"A senha só é aceita no corpo do formulário."}, "",
                                 "", 400);
    httplib::Params f = camposDoFormulario(req);
    const std::string usuario = campo(f, "usuario"), token = campo(f, "csrf"),
                      voltar = destinoLocal(campo(f, "voltar"));
    std::string senha = campo(f, "senha");
    for (auto& campo : f) sodium_memzero(campo.second.data(), campo.second.size());
    struct Apagar {
      std::string& s;
      ~Apagar() { sodium_memzero(s.data(), s.size()); }
    } apagar{senha};
    if (!tokensIguais(token, cookie(req, kCookieDeEntrada)))
      return formularioDeEntrada(req, res,
                                 Aviso{"O formulário de entrada expirou ou não veio desta página: "
                                       "entre novamente."},
                                 usuario, voltar, 403);
    const std::string cliente = req.remote_addr;
    if (auto recusa = tentativas.reservar(usuario, cliente))
      return recusarPorTentativas(req, res, usuario, voltar, *recusa);
    // The reserved attempt is concluded however the login ends (not judged, unless said).
    struct Conclusao {
      Tentativas& tentativas;
      const std::string &usuario, &cliente;
      Tentativas::Resultado resultado = Tentativas::Resultado::indefinido;
      ~Conclusao() { tentativas.concluir(usuario, cliente, resultado); }
    } conclusao{tentativas, usuario, cliente};
    auto sessao = std::make_unique<Sessao>();
    sessao->estacao = std::make_unique<Estacao>(cfg.pedidosPorSessao);
    std::optional<FluxoraError> recusa;
    const Estacao::Resultado r = sessao->estacao->executar(
        [&](Fluxora& fx) {
          try {
            fx.InicializarFX(cfg.banco, usuario, senha);
            sessao->idUsuario = threadSession().userId;
            sessao->nome = threadSession().userName;
            sessao->senhaGuardada = senhaGuardada(sessao->idUsuario);
          } catch (const FluxoraError& e) {
            recusa = e;
          }
        },
        prazo());
    if (r != Estacao::Resultado::feito) return ocupado(res, nullptr, false, r);
    if (recusa) {
      if (recusa->numero() == FX_ERRO_LOGIN) conclusao.resultado = Tentativas::Resultado::falhou;
      return formularioDeEntrada(req, res, Aviso{recusa->descricao()}, usuario, voltar, 401);
    }
    conclusao.resultado = Tentativas::Resultado::acertou;
    substituirSessaoAnterior(req, *sessao);
    sessoes.expirarOciosas();
    sessao->login = usuario;
    std::shared_ptr<Sessao> s = sessoes.abrir(std::move(sessao));
    if (!s)
      return formularioDeEntrada(
          req, res, Aviso{"Há sessões demais abertas neste servidor; tente mais tarde."}, usuario,
          voltar, 503);
    definirCookie(res, kCookieDaSessao, s->id);
    redirecionar(res, voltar.empty() ? "/" : voltar);
  }

  // A login closes the session this browser held. When it was the same user's (a login in
  // another tab of the same browser), the new session keeps its forms' token, so that the pages
  // already open in the other tabs go on working with the new cookie.
  void substituirSessaoAnterior(const Request& req, Sessao& nova) {
    const std::string anterior = cookie(req, kCookieDaSessao);
    if (anterior.empty()) return;
    if (std::shared_ptr<Sessao> s = sessoes.achar(anterior); s && s->idUsuario == nova.idUsuario)
      nova.csrf = s->csrf;
    sessoes.fechar(anterior);
  }

  // The stored hash of the password of the user just logged in on this thread's connection.
  static std::string senhaGuardada(int32_t idUsuario) {
    engine::Sql sql("SELECT Senha FROM Usuarios WHERE Id = ");
    sql.bind(int64_t{idUsuario});
    Recordset rs = AbrirRecordset(requireDatabase(FX_ERRO_NAO_INICIALIZADO), sql);
    return rs.EOF_() ? std::string() : NullToStr(rs.Field("Senha"));
  }

  void recusarPorTentativas(const Request& req, Response& res, const std::string& usuario,
                            const std::string& voltar, const Tentativas::Recusa& r) {
    res.set_header("Retry-After", std::to_string(r.espera.count()));
    const std::string espera = esperaParaPessoas(r.espera);
    formularioDeEntrada(
        req, res,
        Aviso{r.doLogin ? "Acesso deste usuário bloqueado depois de " +
                              std::to_string(cfg.entradas.falhasPorLogin) +
                              " tentativas sem sucesso: aguarde " + espera +
                              " e tente de novo. Até lá nenhuma senha é conferida, nem a certa."
                        : "Muitas tentativas de entrada sem sucesso a partir deste endereço. "
                          "Aguarde " +
                              espera + " e tente de novo."},
        usuario, voltar, 429);
  }

  void sair(const Request& req, Response& res) {
    std::shared_ptr<Sessao> s = sessaoDe(req);
    if (!s) {
      apagarCookie(res, kCookieDaSessao);
      return redirecionar(res, "/entrar");
    }
    if (!tokensIguais(campo(camposDoFormulario(req), "csrf"), s->csrf))
      return pagina(res, 403, s.get(), "Pedido recusado",
                    {"Formulário sem o token de segurança desta sessão: nada foi feito."});
    sessoes.fechar(s->id);
    apagarCookie(res, kCookieDaSessao);
    redirecionar(res, "/entrar?saiu=1");
  }

  void api(const Request& req, Response& res) {
    const char* tipo = "application/json; charset=utf-8";
    std::shared_ptr<Sessao> s = sessaoDe(req);
    if (!s) {
      res.status = 401;
      return res.set_content(falhaDoContrato("Sessão inexistente ou expirada: entre novamente."),
                             tipo);
    }
    if (!tokensIguais(req.get_header_value("X-CSRF-Token"), s->csrf)) {
      res.status = 403;
      return res.set_content(
          falhaDoContrato(
              "Pedido sem o token de segurança desta sessão (X-CSRF-Token): nada foi feito."),
          tipo);
    }
    std::string linha = req.body;
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
    if (linha.find('\n') != std::string::npos) {
      res.status = 400;
      return res.set_content(
          falhaDoContrato("O corpo deve trazer uma única requisição, em uma linha."), tipo);
    }
    if (linha.find_first_not_of(" \t") == std::string::npos) {
      res.status = 400;
      return res.set_content(falhaDoContrato("Requisição vazia."), tipo);
    }
    if (pedeNovaEntrada(linha)) {
      res.status = 403;
      return res.set_content(falhaDoContrato("Esta sessão já está conectada como '" + s->login +
                                             "': para usar outro usuário, saia e entre de novo."),
                             tipo);
    }
    if (req.get_header_value("X-Fluxora-Valores") == "pt-BR") {
      if (std::optional<std::string> erro = lidoComoPessoasDigitam(linha))
        return res.set_content(json::dump(automacao::failure(13, *erro, kOrigem)) + "\n", tipo);
    }
    std::string resposta;
    bool valido = true;
    const Estacao::Resultado r = naEstacao(*s, valido, [&](Fluxora& fx) {
      automacao::AutomationContext ctx{fx, cfg.banco};
      resposta = automacao::answer(ctx, linha);
    });
    if (r != Estacao::Resultado::feito) return ocupado(res, s.get(), true, r);
    if (!valido) {
      res.status = 401;
      return res.set_content(falhaDoContrato(kUsuarioMudou), tipo);
    }
    res.set_content(resposta + "\n", tipo);
  }

  // A form's request, whose amounts and dates are texts as people type them: each is read by the
  // tool's one rule (amounts: 1.500,50, 1500,50 and 1500 accepted, 1500.50 and 1,005 refused,
  // nothing rounded; dates: dd/mm/aaaa or aaaa-mm-dd, whatever the browser's language) and
  // written back in the contract's form. Returns the refusal of the first one that fits no
  // accepted form; a request that is no object is left for the contract to refuse.
  static std::optional<std::string> lidoComoPessoasDigitam(std::string& linha) {
    std::string erro;
    const auto v = json::parse(linha, erro);
    const json::Value* op = v ? v->find("op") : nullptr;
    if (!op || op->type() != json::Value::Type::String) return std::nullopt;
    std::map<std::string, std::string> tipos;  // the operation's parameters typed by people
    for (const automacao::OpDeclaration& d : automacao::declaredOps())
      if (d.name == op->text())
        for (const automacao::OpParam& p : d.params) tipos.emplace(p.name, p.type);
    json::Value novo = json::Value::object();
    for (const auto& [k, valor] : v->members()) {
      const auto tipo = tipos.find(k);
      if (valor.type() != json::Value::Type::String || tipo == tipos.end()) {
        novo.set(k, valor);
        continue;
      }
      try {
        if (tipo->second == "amount")
          novo.set(k, json::Value::string(comum::lerValor(valor.text(), k).toString()));
        else if (tipo->second == "date" || tipo->second == "date or text")
          novo.set(k, json::Value::string(comum::lerData(valor.text(), k).isoDate()));
        else
          novo.set(k, valor);
      } catch (const comum::UsoIncorreto& e) {
        return frase(e.what());
      }
    }
    linha = json::dump(novo);
    return std::nullopt;
  }

  // A login through the contract would put another user (or none) on the session's connection.
  static bool pedeNovaEntrada(const std::string& linha) {
    std::string erro;
    const auto v = json::parse(linha, erro);
    if (!v || v->type() != json::Value::Type::Object) return false;
    const json::Value* op = v->find("op");
    return op && op->type() == json::Value::Type::String && op->text() == "InicializarFX";
  }

  void estatico(const Request& req, Response& res) {
    const std::string nome = req.matches[1];
    static const std::map<std::string, const char*> tipos{
        {"fluxora.js", "text/javascript; charset=utf-8"},
        {"chart.min.js", "text/javascript; charset=utf-8"},
        {"fluxora.css", "text/css; charset=utf-8"}};
    auto t = tipos.find(nome);
    auto r = recursos().find(nome);
    if (t == tipos.end() || r == recursos().end()) {
      res.status = 404;
      return;
    }
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "private, max-age=300");
    res.set_content(std::string(r->second), t->second);
  }

  // ---- lifecycle -------------------------------------------------------------------------

  // Closes idle sessions now and then and, once the server is asked to stop, stops the
  // listener (once: the library must not be asked twice); the hosts' queries still running when
  // the requests in flight have had their time are interrupted.
  void zelador() {
    std::unique_lock<std::mutex> l(mutexDoZelador);
    bool pediuParada = false;
    Relogio::time_point interromperEm;
    while (!encerrado) {
      if (parado && !pediuParada && http->is_running()) {
        http->stop();
        pediuParada = true;
        interromperEm = Relogio::now() + cfg.prazoDeEncerramento;
      }
      if (pediuParada && Relogio::now() >= interromperEm) engine::interruptHostQueries();
      acordarZelador.wait_for(l, parado ? std::chrono::milliseconds(20) : std::chrono::seconds(15));
      if (parado) continue;
      l.unlock();
      sessoes.expirarOciosas();
      l.lock();
    }
  }
};

Servidor::Servidor(ConfiguracaoDoServidor c) : impl_(std::make_unique<Impl>(std::move(c))) {}

Servidor::~Servidor() {
  parar();
}

void Servidor::abrir() {
  Impl& i = *impl_;
  if (i.cfg.certificado.empty() != i.cfg.chave.empty())
    throw std::runtime_error("Informe --certificado e --chave juntos.");
  SSL_CTX* tls = nullptr;
  if (i.https()) {
    auto s = std::make_unique<HttpAtrasDoPorteiro<httplib::SSLServer>>(i.cfg.certificado.c_str(),
                                                                       i.cfg.chave.c_str());
    if (!s->is_valid())
      throw std::runtime_error("Não foi possível carregar o certificado '" + i.cfg.certificado +
                               "' e a chave '" + i.cfg.chave + "'.");
    tls = s->ssl_context();
    i.atendente = s.get();
    i.http = std::move(s);
  } else {
    auto s = std::make_unique<HttpAtrasDoPorteiro<httplib::Server>>();
    i.atendente = s.get();
    i.http = std::move(s);
  }
  httplib::Server& h = *i.http;
  h.set_payload_max_length(i.cfg.conexoes.maximoDoCorpo);
  i.cabecalhosPadrao = {{"Content-Security-Policy", kPoliticaDeConteudo},
                        {"X-Content-Type-Options", "nosniff"},
                        {"X-Frame-Options", "DENY"},
                        {"Referrer-Policy", "no-referrer"},
                        {"Cache-Control", "no-store"}};
  if (i.https()) i.cabecalhosPadrao.emplace("Strict-Transport-Security", "max-age=31536000");
  h.set_default_headers(i.cabecalhosPadrao);
  h.set_logger([&i](const Request& req, const Response& res) {
    i.registrar(req.remote_addr, req.method, req.path, res.status);
  });
  i.rotas();
  if (i.cfg.porta == 0) {
    i.porta = h.bind_to_any_port(i.cfg.endereco);
    if (i.porta <= 0)
      throw std::runtime_error("Não foi possível escutar em " + i.cfg.endereco + ".");
  } else {
    if (!h.bind_to_port(i.cfg.endereco, i.cfg.porta))
      throw std::runtime_error("Não foi possível escutar em " + i.cfg.endereco + ":" +
                               std::to_string(i.cfg.porta) +
                               " (endereço inválido ou porta em uso).");
    i.porta = i.cfg.porta;
  }
  i.atendente->ampliarFilaDeConexoes();
  i.tls = tls;
}

int Servidor::porta() const {
  return impl_->porta;
}

bool Servidor::https() const {
  return impl_->https();
}

void Servidor::servir() {
  Impl& i = *impl_;
  // Its threads begin here, with the signal mask of the thread that serves.
  i.porteiro = std::make_unique<Porteiro>(
      i.cfg.conexoes, static_cast<size_t>(std::max(2, i.cfg.threads)), i.tls,
      [&i](const std::string& pedido, const std::string& endereco, int porta, bool ultimo) {
        return i.atendente->atender(pedido, endereco, porta, ultimo);
      },
      [&i](int status, const std::string& metodo, const std::string& alvo,
           const std::string& endereco) {
        return i.recusaDoPorteiro(status, metodo, alvo, endereco);
      });
  i.atendente->porteiro = i.porteiro.get();
  std::thread zelador([&] { i.zelador(); });
  i.http->listen_after_bind();
  i.porteiro->encerrar();  // the requests in flight answered
  {
    std::lock_guard<std::mutex> l(i.mutexDoZelador);
    i.encerrado = true;
  }
  i.acordarZelador.notify_all();
  zelador.join();
  i.sessoes.fecharTodas();
}

void Servidor::parar() {
  Impl& i = *impl_;
  {
    std::lock_guard<std::mutex> l(i.mutexDoZelador);
    i.parado = true;
  }
  i.acordarZelador.notify_all();
}

}  // namespace fluxora::web
