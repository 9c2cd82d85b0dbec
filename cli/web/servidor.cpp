/*
 * Serves the web face over httplib: login, pages read from the database, and an endpoint that
 * takes one contract request at a time. A login creates an Estacao, which the session then owns,
 * and later pages and API calls run their database work as jobs on it, each with a deadline. Every
 * handler works on the shared Impl. The calls go in order: abrir() configures and binds, servir()
 * blocks while a helper thread expires idle sessions, and parar() asks that thread to stop the
 * listener.
 */
#include "web/servidor.h"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "automation.h"
#include "frame/session.h"
#include "json.h"
#include "web/conciliacao.h"
#include "web/paginas.h"
#include "web/recursos.h"
#include "web/sessoes.h"

namespace fluxora::web {

namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kCookieDaSessao = "fluxora_sessao";
constexpr const char* kCookieDeEntrada = "fluxora_entrada";  // the login form's own token
constexpr const char* kOrigem = "fluxora servir";
constexpr int kNumeroDeRecusa = 5;  // the contract's number for a request it cannot take

// Scripts and styles load only from this server and inline ones are blocked, so a page's code and
// styling must come from /estatico.
const char* const kPoliticaDeConteudo =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

std::string cookie(const Request& req, const std::string& nome) {
  const std::string todos = req.get_header_value("Cookie");
  size_t i = 0;
  // Walks the "name=value" pairs between semicolons, dropping leading spaces. The whole name must
  // match, so "fluxora_sessao2=x" is not taken for "fluxora_sessao"; the first match wins, and an
  // absent cookie reads as empty.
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
  // This helper belongs to httplib's internal namespace, so check it when the library is upgraded.
  httplib::detail::parse_query_text(req.body, p);
  return p;
}

// An absent field and an empty one look the same to the caller.
std::string campo(const httplib::Params& p, const char* nome) {
  auto it = p.find(nome);
  return it == p.end() ? "" : it->second;
}

std::string falhaDoContrato(const std::string& descricao) {
  return json::dump(cli::failure(kNumeroDeRecusa, descricao, kOrigem)) + "\n";
}

// The constructor is left implicit so that handlers can pass a bare {"text"}. `classe` is a plain
// pointer that is not copied: give it a literal.
struct Aviso {
  Aviso(std::string d, std::string m = "", const char* c = "erro")
      : descricao(std::move(d)), mensagem(std::move(m)), classe(c) {}
  std::string descricao, mensagem;
  const char* classe;
};

}  // namespace

struct Servidor::Impl {
  explicit Impl(ConfiguracaoDoServidor c)
      : cfg(std::move(c)), sessoes(cfg.inatividade, cfg.maximoDeSessoes) {}

  // Must stay declared before `sessoes`: members are built in this order, and that constructor
  // reads its limits from here.
  ConfiguracaoDoServidor cfg;
  std::unique_ptr<httplib::Server> http;
  Sessoes sessoes;
  Tentativas tentativas;
  int porta = 0;
  bool parado = false, encerrado = false;  // under mutexDoZelador
  std::mutex mutexDoZelador;
  std::condition_variable acordarZelador;

  bool https() const { return !cfg.certificado.empty(); }
  // The configured day, when a function for it is given, replaces the clock; the time is cut
  // either way, since the pages work by whole days.
  DateTime hoje() const { return (cfg.hoje ? cfg.hoje() : DateTime::now()).dateOnly(); }
  // A point in time, not a duration: call it when handing over the job, as the time runs from
  // then.
  Relogio::time_point prazo() const { return Relogio::now() + cfg.limiteDaRequisicao; }

  std::string atributosDoCookie() const {
    // Scripts cannot read the cookie, and requests coming from other sites do not carry it. Secure
    // is added only under TLS, because browsers do not return such a cookie over plain HTTP.
    return std::string("; Path=/; HttpOnly; SameSite=Strict") + (https() ? "; Secure" : "");
  }

  void definirCookie(Response& res, const char* nome, const std::string& valor,
                     const char* extra = "") {
    // httplib's set_header adds a header rather than replacing one, so a response can set one
    // cookie and delete another.
    res.set_header("Set-Cookie", std::string(nome) + "=" + valor + atributosDoCookie() + extra);
  }
  void apagarCookie(Response& res, const char* nome) {
    // A browser drops a cookie only when name and path match those it was set with, hence the same
    // attributes plus an age of zero.
    definirCookie(res, nome, "", "; Max-Age=0");
  }

  void redirecionar(Response& res, const std::string& para) {
    // 303 makes the browser follow with a GET, so reloading the page after a form does not send
    // the form again.
    res.status = 303;
    res.set_header("Location", para);
  }

  // ---- rendering -------------------------------------------------------------------------

  Dados dadosBase(const std::string& titulo, const Sessao* s, const std::string& atual) {
    // Without a session there is no menu, user or token in the data, and the templates get just
    // the title.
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
        // An exact match: /lancamento is not in the menu and passes "/razao" to light up that
        // item, while message pages pass "" and light up none.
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
    // Left unset when empty, so a template can test for its presence.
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

  // The reply when a job did not get done by its deadline. The API gets the contract's JSON
  // failure, the pages an HTML message, both with 503 and a hint to retry after 5 seconds.
  void ocupado(Response& res, const Sessao* s, bool api) {
    const std::string texto =
        "O servidor não conseguiu atender a tempo: a sua sessão ainda está ocupada com pedidos "
        "anteriores. Tente de novo em instantes.";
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
    // The shared pointer keeps the session object alive for this request even if another one
    // closes it meanwhile.
    const std::string id = cookie(req, kCookieDaSessao);
    return id.empty() ? nullptr : sessoes.achar(id);
  }

  // A page read on the session's own connection; a refusal of the library (or of a filter)
  // is shown on the page as it is. Without a session, the login form.
  template <class Leitura>
  void paginaLida(const Request& req, Response& res, const std::string& modelo,
                  const std::string& titulo, const std::string& menu, Leitura leitura) {
    std::shared_ptr<Sessao> sessao = sessaoDe(req);
    if (!sessao) {
      // A cookie with no session behind it means the session ended, so it is deleted and the form
      // explains why; a visitor without a cookie gets the plain form.
      const bool tinha = !cookie(req, kCookieDaSessao).empty();
      if (tinha) apagarCookie(res, kCookieDaSessao);
      return redirecionar(res, tinha ? "/entrar?expirada=1" : "/entrar");
    }
    Sessao& s = *sessao;
    Dados d = dadosBase(titulo, &s, menu);
    std::optional<Aviso> recusa;
    // The closure refers to locals of this call, so it must not run once executar has returned.
    // The refusal is carried out in `recusa`, and the response is built here on the request's
    // thread.
    const bool feito = s.estacao->executar(
        [&](Fluxora&) {
          try {
            leitura(d, requireDatabase(FX_ERRO_NAO_INICIALIZADO));
          } catch (const FluxoraError& e) {
            recusa = Aviso{e.descricao()};
          }
        },
        prazo());
    if (!feito) return ocupado(res, &s, false);
    if (recusa) {
      comAviso(d, *recusa);
      // The path carries no query string, so the link opens the same page without the filter that
      // was refused.
      d.set("voltar", req.path);
      d.set("textoDoVoltar", "Voltar sem o filtro");
      return html(res, 400, "mensagem", d);
    }
    // Asks for the chart on the panel alone.
    d.set("grafico", modelo == "painel");
    html(res, 200, modelo, d);
  }

  // ---- routes ----------------------------------------------------------------------------

  void rotas() {
    httplib::Server& h = *http;
    h.Get("/entrar",
          [this](const Request& req, Response& res) { formularioDeEntrada(req, res, {}, ""); });
    h.Post("/entrar", [this](const Request& req, Response& res) { entrar(req, res); });
    h.Post("/sair", [this](const Request& req, Response& res) { sair(req, res); });
    h.Post("/api", [this](const Request& req, Response& res) { api(req, res); });
    // Browsers ask for this by themselves; an empty 204 spares them the HTML page for 404.
    h.Get("/favicon.ico", [](const Request&, Response& res) { res.status = 204; });
    // The pattern has no slash, so a request can name a single resource but not a path.
    h.Get("/estatico/([a-z.]+)", [this](const Request& req, Response& res) { estatico(req, res); });

    // Gives the page functions a lookup by name that returns "" for an absent parameter. It holds
    // a reference to the request and is valid only while that request is handled.
    auto parametro = [](const Request& req) {
      return
          [&req](const char* nome) { return req.has_param(nome) ? req.get_param_value(nome) : ""; };
    };
    h.Get("/", [this](const Request& req, Response& res) {
      paginaLida(req, res, "painel", "Painel", "/",
                 [this](Dados& d, engine::Connection& db) { dadosDoPainel(d, db, hoje()); });
    });
    h.Get("/razao", [this, parametro](const Request& req, Response& res) {
      paginaLida(req, res, "razao", "Razão", "/razao",
                 [&](Dados& d, engine::Connection& db) { dadosDoRazao(d, db, parametro(req)); });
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
      // A handler that wrote its own error body keeps it; this fills in bare statuses, such as the
      // 404 of an unknown static file.
      if (!res.body.empty()) return;
      if (res.status == 404)
        pagina(res, 404, nullptr, "Página não encontrada", {"Não há página neste endereço."});
      else if (res.status == 413)
        pagina(res, 413, nullptr, "Pedido grande demais", {"O pedido passa do tamanho aceito."});
      else if (res.status >= 400 && req.path != "/api")
        pagina(res, res.status, nullptr, "Pedido recusado",
               {"O servidor não pôde atender o pedido."});
    });
    // The exception itself is not shown to the client.
    h.set_exception_handler([this](const Request&, Response& res, std::exception_ptr) {
      pagina(res, 500, nullptr, "Erro interno", {"Erro interno do servidor."});
    });
  }

  void formularioDeEntrada(const Request& req, Response& res, const std::optional<Aviso>& a,
                           const std::string& ultimoUsuario, int status = 200) {
    // A signed-in visitor goes straight to the panel, unless there is a message to show, which the
    // redirect would lose.
    if (!a && sessaoDe(req)) return redirecionar(res, "/");
    const std::string token = tokenAleatorio();
    // The same token goes into the cookie and the form, since before login there is no session to
    // keep it in. Each display replaces the cookie, so a form left open in another tab stops
    // matching.
    definirCookie(res, kCookieDeEntrada, token);
    Dados d = dadosBase("Entrar", nullptr, "");
    d.set("csrf", token);
    d.set("ultimoUsuario", ultimoUsuario);
    // A refusal takes precedence over the notes asked for in the query string.
    if (a)
      comAviso(d, *a);
    else if (req.has_param("expirada"))
      comAviso(d, {"Sua sessão terminou por inatividade. Entre novamente.", "", "info"});
    else if (req.has_param("saiu"))
      comAviso(d, {"Você saiu do Fluxora.", "", "info"});
    html(res, status, "entrar", d);
  }

  void entrar(const Request& req, Response& res) {
    // Query strings end up in browser histories and addresses, so a login with even an empty one
    // is refused before its fields are read.
    if (req.target.find('?') != std::string::npos)
      return formularioDeEntrada(req, res, Aviso{"A senha só é aceita no corpo do formulário."}, "",
                                 400);
    httplib::Params f = camposDoFormulario(req);
    const std::string usuario = campo(f, "usuario"), token = campo(f, "csrf");
    std::string senha = campo(f, "senha");
    // Overwrites the parsed copies now that the needed fields are taken; `f` has nothing usable
    // from here on.
    for (auto& campo : f) sodium_memzero(campo.second.data(), campo.second.size());
    // Overwrites `senha` on whichever return is taken, or if something throws.
    struct Apagar {
      std::string& s;
      ~Apagar() { sodium_memzero(s.data(), s.size()); }
    } apagar{senha};
    // Another site can make a browser post this form but cannot read or set the matching cookie
    // value, so the two must agree before the password is tried.
    if (!tokensIguais(token, cookie(req, kCookieDeEntrada)))
      return formularioDeEntrada(req, res,
                                 Aviso{"O formulário de entrada expirou ou não veio desta página: "
                                       "entre novamente."},
                                 usuario, 403);
    const std::string cliente = req.remote_addr;
    // Checked before a station is created, so an address that must wait costs no database work.
    // The count goes by address: people who share one also share the wait.
    if (auto espera = tentativas.espera(cliente))
      return recusarPorTentativas(req, res, usuario, *espera);
    auto estacao = std::make_unique<Estacao>();
    std::optional<FluxoraError> recusa;
    int32_t idUsuario = 0;
    std::string nome;
    const bool feito = estacao->executar(
        [&](Fluxora& fx) {
          try {
            fx.InicializarFX(cfg.banco, usuario, senha);
            // Read in the same job as the login, because the session data belongs to the thread
            // that ran it.
            idUsuario = threadSession().userId;
            nome = threadSession().userName;
          } catch (const FluxoraError& e) {
            recusa = e;
          }
        },
        prazo());
    if (!feito) return ocupado(res, nullptr, false);
    if (recusa) {
      // Only a wrong login counts towards the wait; other refusals, though also answered with 401,
      // do not.
      if (recusa->numero() == FX_ERRO_LOGIN) tentativas.falhou(cliente);
      return formularioDeEntrada(req, res, Aviso{recusa->descricao()}, usuario, 401);
    }
    tentativas.acertou(cliente);
    // A new login ends the session this browser still had. That and the expiry of idle ones come
    // before opening, to free places under the limit; `abrir` returns null when there is none.
    const std::string anterior = cookie(req, kCookieDaSessao);
    if (!anterior.empty()) sessoes.fechar(anterior);
    sessoes.expirarOciosas();
    std::shared_ptr<Sessao> s = sessoes.abrir(std::move(estacao), usuario, nome, idUsuario);
    if (!s)
      return formularioDeEntrada(
          req, res, Aviso{"Há sessões demais abertas neste servidor; tente mais tarde."}, usuario,
          503);
    // The login token has served its purpose; from here the session's own token, shown in its
    // pages, takes over.
    apagarCookie(res, kCookieDeEntrada);
    definirCookie(res, kCookieDaSessao, s->id);
    redirecionar(res, "/");
  }

  void recusarPorTentativas(const Request& req, Response& res, const std::string& usuario,
                            std::chrono::seconds espera) {
    res.set_header("Retry-After", std::to_string(espera.count()));
    formularioDeEntrada(req, res,
                        Aviso{"Muitas tentativas de entrada sem sucesso a partir deste endereço. "
                              "Aguarde " +
                              std::to_string(espera.count()) + " s e tente de novo."},
                        usuario, 429);
  }

  void sair(const Request& req, Response& res) {
    std::shared_ptr<Sessao> s = sessaoDe(req);
    // With no session there is nothing to protect, so the leftover cookie is dropped without
    // asking for a token.
    if (!s) {
      apagarCookie(res, kCookieDaSessao);
      return redirecionar(res, "/entrar");
    }
    // Keeps a form on another site from signing the person out.
    if (!tokensIguais(campo(camposDoFormulario(req), "csrf"), s->csrf))
      return pagina(res, 403, s.get(), "Pedido recusado",
                    {"Formulário sem o token de segurança desta sessão: nada foi feito."});
    sessoes.fechar(s->id);
    apagarCookie(res, kCookieDaSessao);
    redirecionar(res, "/entrar?saiu=1");
  }

  // Checks run from cheap to costly: session, token, shape of the line, attempt to log in. Only a
  // request that passes them all reaches the session's station, and each refusal is worded as a
  // contract failure so the client parses one format.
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
    // One request per call: a trailing line break was removed above, so any left means a second
    // line. "{...}\r\n" passes, "{...}\n{...}" gets 400.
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
    std::string resposta;
    // The answer, a contract failure included, is sent without setting a status, so it goes out as
    // 200.
    const bool feito = s->estacao->executar(
        [&](Fluxora& fx) {
          cli::AutomationContext ctx{fx, cfg.banco};
          resposta = cli::answer(ctx, linha);
        },
        prazo());
    if (!feito) return ocupado(res, s.get(), true);
    res.set_content(resposta + "\n", tipo);
  }

  // A login through the contract would put another user (or none) on the session's connection.
  static bool pedeNovaEntrada(const std::string& linha) {
    std::string erro;
    // Looks at the parsed "op", not at the raw text, so spacing makes no difference and a
    // description that mentions the name is not refused. What does not parse, or is no object, is
    // left for cli::answer.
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
    // A name needs both a known type and an embedded resource. The empty 404 is turned into a page
    // by the error handler.
    if (t == tipos.end() || r == recursos().end()) {
      res.status = 404;
      return;
    }
    // set_header would add a second value beside the default no-store, so that one is removed
    // first; these files hold no user data and may be kept for 300 seconds.
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "private, max-age=300");
    res.set_content(std::string(r->second), t->second);
  }

  // ---- lifecycle -------------------------------------------------------------------------

  // Closes idle sessions now and then and, once the server is asked to stop, stops the
  // listener (once: the library must not be asked twice).
  void zelador() {
    std::unique_lock<std::mutex> l(mutexDoZelador);
    bool pediuParada = false;
    while (!encerrado) {
      // parar() may come before the listener runs, when a stop would have no effect. The request
      // is therefore retried every 20 ms until is_running() holds, and the loop then waits for
      // `encerrado`.
      if (parado && !pediuParada && http->is_running()) {
        http->stop();
        pediuParada = true;
      }
      acordarZelador.wait_for(l, parado ? std::chrono::milliseconds(20) : std::chrono::seconds(15));
      if (parado) continue;
      // Released during the expiry, so that parar() does not have to wait for sessions to close.
      l.unlock();
      sessoes.expirarOciosas();
      l.lock();
    }
  }
};

Servidor::Servidor(ConfiguracaoDoServidor c) : impl_(std::make_unique<Impl>(std::move(c))) {}

// parar() does not wait, and servir() uses this object until it returns, so servir() must have
// returned before the destruction.
Servidor::~Servidor() {
  parar();
}

// Prepares everything but accepts nothing: on return the address is bound and porta() is known.
// Each failure raises std::runtime_error with a message for the person. The server object must
// exist before rotas(), which registers on it.
void Servidor::abrir() {
  Impl& i = *impl_;
  // True when exactly one of the two is given.
  if (i.cfg.certificado.empty() != i.cfg.chave.empty())
    throw std::runtime_error("Informe --certificado e --chave juntos.");
  if (i.https()) {
    i.http = std::make_unique<httplib::SSLServer>(i.cfg.certificado.c_str(), i.cfg.chave.c_str());
    if (!i.http->is_valid())
      throw std::runtime_error("Não foi possível carregar o certificado '" + i.cfg.certificado +
                               "' e a chave '" + i.cfg.chave + "'.");
  } else {
    i.http = std::make_unique<httplib::Server>();
  }
  httplib::Server& h = *i.http;
  // An httplib worker stays with its connection while it is kept alive, so at least two are made;
  // otherwise one open browser could hold up everyone else.
  const int threads = std::max(2, i.cfg.threads);
  // httplib takes ownership of the pool and deletes it.
  h.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  h.set_payload_max_length(i.cfg.tamanhoMaximo);
  h.set_read_timeout(i.cfg.limiteDeLeitura);
  h.set_write_timeout(i.cfg.limiteDeLeitura);
  // An idle connection gives its worker back after 5 seconds.
  h.set_keep_alive_timeout(5);
  h.set_keep_alive_max_count(1000);
  httplib::Headers cabecalhos{{"Content-Security-Policy", kPoliticaDeConteudo},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}};
  if (i.https()) cabecalhos.emplace("Strict-Transport-Security", "max-age=31536000");
  h.set_default_headers(cabecalhos);
  if (i.cfg.registro) {
    // The log is written to but not owned: whoever opened it must keep it open until servir()
    // returns.
    h.set_logger([f = i.cfg.registro](const Request& req, const Response& res) {
      // The path only: never a query string, a header or a body.
      std::fprintf(f, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(),
                   req.path.c_str(), res.status);
      std::fflush(f);
    });
  }
  i.rotas();
  // Port 0 lets the system choose a free one, so the number is known only after the bind.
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
}

int Servidor::porta() const {
  return impl_->porta;
}

bool Servidor::https() const {
  return impl_->https();
}

void Servidor::servir() {
  Impl& i = *impl_;
  // Started first, because listen_after_bind blocks until this thread stops the listener.
  std::thread zelador([&] { i.zelador(); });
  i.http->listen_after_bind();
  {
    std::lock_guard<std::mutex> l(i.mutexDoZelador);
    // Set under the mutex, so the helper thread either sees it before waiting or is woken by the
    // notification.
    i.encerrado = true;
  }
  i.acordarZelador.notify_all();
  zelador.join();
  // Comes last: the listener has returned with its workers joined and the helper thread has ended,
  // so neither can still be using a session.
  i.sessoes.fecharTodas();
}

// Only raises a flag and wakes the helper thread, which does the stopping; repeated calls are
// harmless. It locks a mutex, so do not call it from a signal handler.
void Servidor::parar() {
  Impl& i = *impl_;
  {
    std::lock_guard<std::mutex> l(i.mutexDoZelador);
    i.parado = true;
  }
  i.acordarZelador.notify_all();
}

}  // namespace fluxora::web
