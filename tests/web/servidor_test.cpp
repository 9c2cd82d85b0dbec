// The web face over HTTP, driven by cpp-httplib's client against a server in this process: the
// login and its safeguards, POST /api against `fluxora run`, sessions of several users at once,
// escaping, expiry, limits and a clean stop.
#include "web/servidor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame/text.h"
#include "comum/json.h"
#include "ledger/verificacao.h"
#include "model/schema.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"
#include "web/cliente.h"
#include "web/servidor_em_teste.h"

namespace fluxora::testing {
namespace {

using web::ConfiguracaoDoServidor;
using web::Servidor;

// The library's refusals of a write that met another workstation's ("... Tente novamente.", "...
// clique novamente em 'Confirmar'.").
const char* const kTenteNovamente = "novamente";

// The tests of this suite share one ledger and one server, so rows written by one test stay for
// the next. A test must not count on absolute totals or on the Id of an entry: it compares before
// and after, filters by its own text, or reads the Id from the answer. Tests that change the
// configuration, or compare a whole ledger, start a server of their own.
class Web : public ::testing::Test {
 protected:
  // The order is fixed: the ledger is created inside the directory, and the server opens that
  // ledger as soon as it is constructed.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    db_ = new std::string(novoRazao(*dir_, "razao.db"));
    servidor_ = new ServidorEmTeste(configuracao(*db_));
  }
  // Reverse order of the set-up: destroying the server stops it, joins its thread and closes the
  // access log, which lies in the same directory as the ledger.
  static void TearDownTestSuite() {
    delete servidor_;
    delete db_;
    delete dir_;
  }
  static int porta() { return servidor_->porta(); }

  // Pointers, so that the hooks above decide when each object is built and destroyed; they are
  // null outside the life of the suite.
  static TempDir* dir_;
  static std::string* db_;
  static ServidorEmTeste* servidor_;
};

TempDir* Web::dir_ = nullptr;
std::string* Web::db_ = nullptr;
ServidorEmTeste* Web::servidor_ = nullptr;

// Returns the whole Set-Cookie value with its attributes, which a client's cookie store would not
// show, or "" when the response sets no cookie of that name. A response may carry several such
// headers, so each is looked at. The result must hold a response, since it is dereferenced
// unchecked.
std::string cookieDefinido(const httplib::Result& r, const std::string& nome) {
  for (size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
    const std::string s = r->get_header_value("Set-Cookie", i);
    // A starts-with test. The "=" is part of the prefix, so a name that merely begins another
    // cookie's name does not match.
    if (s.rfind(nome + "=", 0) == 0) return s;
  }
  return "";
}

// The refused attempts come first, with one browser, and each must leave it without a session; the
// right login at the end then shows that the refusals came from the attempts themselves and not
// from the browser's state.
TEST_F(Web, LoginTakesTheFormsTokenAndTheLibrarysCredentialsOnly) {
  Navegador n(porta());
  auto form = n.get("/entrar");
  ASSERT_EQ(form->status, 200);
  const std::string entrada = cookieDefinido(form, "fluxora_entrada");
  EXPECT_NE(entrada.find("; HttpOnly; SameSite=Strict"), std::string::npos) << entrada;
  // This server speaks plain HTTP, where a browser would not send a Secure cookie back and no
  // login could succeed. The HTTPS test at the end expects the opposite.
  EXPECT_EQ(entrada.find("Secure"), std::string::npos);
  // The invented tokens in these tests are 64 characters long too, so they are refused for their
  // value and not for their length.
  ASSERT_EQ(Navegador::campoCsrf(form->body).size(), 64u);
  // A marker, not a token: the table is built before the tokens are known, and the loop puts the
  // current one in its place.
  const std::string atual = "(o token do último formulário)";

  // In the last case the password and the token in the body are both right, so the password in the
  // query string alone earns the 400.
  struct Caso {
    const char* caminho;
    httplib::Params campos;
    int status;
    const char* texto;
  } casos[] = {
      {"/entrar", {{"usuario", "maria"}, {"senha", kSenhaMaria}}, 403, "expirou"},
      {"/entrar",
       {{"usuario", "maria"}, {"senha", kSenhaMaria}, {"csrf", std::string(64, 'a')}},
       403,
       "expirou"},
      {"/entrar",
       {{"usuario", "maria"}, {"senha", "errada"}, {"csrf", atual}},
       401,
       "Informação de senha ou usuário incorreta."},
      {"/entrar?senha=x",
       {{"usuario", "maria"}, {"senha", kSenhaMaria}, {"csrf", atual}},
       400,
       "só é aceita no corpo"},
  };
  // Holds the latest form received. A refused login answers with a form again, and the next case
  // takes its token from there.
  std::string ultimo = form->body;
  for (Caso& c : casos) {
    // Every form the server renders carries the token of this browser's login cookie.
    for (auto& [k, v] : c.campos)
      if (v == atual) v = Navegador::campoCsrf(ultimo);
    auto r = n.postar(c.caminho, c.campos);
    ultimo = r->body;
    EXPECT_EQ(r->status, c.status) << c.caminho;
    EXPECT_NE(r->body.find(c.texto), std::string::npos) << r->body;
    EXPECT_EQ(n.cookies.count("fluxora_sessao"), 0u);
  }
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  ASSERT_EQ(n.cookies.count("fluxora_sessao"), 1u);
  auto painel = n.get("/");
  ASSERT_EQ(painel->status, 200);
  EXPECT_NE(painel->body.find("MARIA SILVA"), std::string::npos);
  EXPECT_EQ(n.token().size(), 64u);
  // The access log names paths, never a password or a form.
  const std::string log = servidor_->registro();
  // The log belongs to the suite's server and may already hold lines of other tests, so the check
  // looks for one line and not for the whole text.
  EXPECT_NE(log.find("POST /entrar 303"), std::string::npos) << log;
  EXPECT_EQ(log.find(kSenhaMaria), std::string::npos);
  // Wider than the check before it: it also covers the "/entrar?senha=x" sent above, which must be
  // logged without its query string, and the other test password, which begins with the same word.
  EXPECT_EQ(log.find("senha"), std::string::npos);
}

// Both sides get the same requests in the same order from equal ledgers, so any difference in an
// answer comes from the way the request travelled. A server of its own is needed, because the Ids
// and the final listings depend on all that was written before.
TEST_F(Web, ApiAnswersByteForByteAsFluxoraRun) {
  // Two equal ledgers: one served, one driven by `fluxora run`.
  TempDir dir;
  const std::string servido = novoRazao(dir, "servido.db"), rodado = novoRazao(dir, "rodado.db");
  // Account 2.01 is made inactive in both ledgers, so that the third request is refused on both
  // sides for the same reason.
  for (const std::string& db : {servido, rodado}) {
    engine::OpenOptions o;
    o.path = db;
    engine::openSqlite(o)->execute(
        engine::Sql("UPDATE Contas SET Inativa = 1 WHERE Codigo = '2.01'"));
  }
  // The order counts: the settlements and the reversal name entries by Id 1 and 2, which earlier
  // requests must have created, and the listings at the end compare the state that all of them
  // left. Invalid JSON and an unknown operation are included because their error answers must
  // match as well.
  const std::vector<std::string> pedidos = {
      lancamento("2027-03-05", "1500.00", "Venda <b>à vista</b>"),
      lancamento("2027-03-06", "-200.005", "Aluguel"),
      lancamento("2027-03-07", "10", "Conta inativa", "2.01"),
      R"({"op":"FazerLancamentoFX","Valor":"abc"})",
      "isto não é json",
      R"({"op":"Desconhecida"})",
      R"({"op":"FazerLancamentoFX","CentroDeCusto":"0201"})",
      R"({"op":"BaixarLancamentoFX","TipoBaixa":2,"IdLancamento":1,"IdConcorrencia":0,"ValorBaixado":"600.00","DataRealizacao":"2027-03-05"})",
      R"({"op":"BaixarLancamentoFX","TipoBaixa":1,"IdLancamento":1,"IdConcorrencia":0,"DataRealizacao":"2027-03-05"})",
      R"({"op":"EstornarLancamentoFX","HistoricoDoEstorno":"erro","IdLancamento":2,"IdConcorrencia":0})",
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT Id, Valor, ValorPago, Realizado, IdUsuario FROM Lancamentos ORDER BY Id"})",
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT * FROM Usuarios ORDER BY Id"})",
  };
  ServidorEmTeste s(configuracao(servido));
  Navegador n(s.porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  // The tool logs in by a first request line, while the web session logged in through the form.
  // The tool therefore gives one answer more than there are requests in the list.
  std::string entrada =
      std::string(R"({"op":"InicializarFX","IdUsuario":"maria","SenhaUsuario":")") + kSenhaMaria +
      "\"}\n";
  for (const auto& p : pedidos) entrada += p + "\n";
  ToolRun fluxoraRun;
  fluxoraRun.args = {"run", rodado};
  fluxoraRun.input = entrada;
  const ToolResult run = runTool(fluxoraRun);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> linhas = run.lines();
  // Fatal on a mismatch, since the loop reads linhas[i + 1] for each request and would run past
  // the end.
  ASSERT_EQ(linhas.size(), pedidos.size() + 1);
  for (size_t i = 0; i < pedidos.size(); ++i) {
    auto r = n.api(pedidos[i], token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // Index i + 1 skips the answer to the login line: pedidos[0] is compared with linhas[1]. The
    // newline is put back because lines() returns the lines without it.
    EXPECT_EQ(r->body, linhas[i + 1] + "\n") << pedidos[i];
    // The listing of Usuarios asks for every column, so this is where a stored hash would show.
    EXPECT_EQ(r->body.find("argon2"), std::string::npos) << r->body;  // no password hash
  }
  // linhas[3] answers pedidos[2], the entry on the inactive account. Equality alone would also
  // hold if both sides had accepted it, so the refusal is checked by its text.
  EXPECT_NE(linhas[3].find("\"mensagem\":\"Não foi possível incluir o lançamento."),
            std::string::npos)
      << linhas[3];
}

// The cases separate the two conditions: the stranger has a valid token but no session and gets
// 401, while joao has a session with a missing or wrong token and gets 403. The others have both
// and are refused for what they ask.
TEST_F(Web, ApiRefusesRequestsWithoutTheSessionOrItsToken) {
  Navegador n(porta()), estranho(porta());
  ASSERT_EQ(n.entrar("joao", kSenhaJoao), 303);
  const std::string token = n.token();
  // Counts the entries before and after the refusals. Only the difference matters, since the
  // suite's ledger may already hold rows.
  const std::string contar =
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT count(*) FROM Lancamentos"})";
  const std::string antes = n.api(contar, token)->body;
  const std::string post = lancamento("2027-04-01", "1.00", "nao deve entrar");
  // The browser is held by pointer, so the cases of joao all use the one session with its cookies.
  struct Caso {
    Navegador* quem;
    std::string corpo, token;
    int status;
    const char* texto;
  } casos[] = {
      {&estranho, post, token, 401, "Sessão inexistente ou expirada"},
      {&n, post, "", 403, "X-CSRF-Token"},
      {&n, post, std::string(64, '0'), 403, "X-CSRF-Token"},
      {&n, R"({"op":"InicializarFX","IdUsuario":"maria","SenhaUsuario":"x"})", token, 403,
       "já está conectada como 'joao'"},
      {&n, post + "\n" + post, token, 400, "uma única requisição"},
      {&n, "  ", token, 400, "Requisição vazia."},
  };
  for (const Caso& c : casos) {
    auto r = c.quem->api(c.corpo, c.token);
    EXPECT_EQ(r->status, c.status) << c.corpo;
    EXPECT_NE(r->body.find(c.texto), std::string::npos) << r->body;
    // Whatever the status, the body keeps the JSON shape of an API error, so a client can parse it
    // the same way.
    EXPECT_EQ(r->body.rfind(R"({"ok":false,"erro":{"numero":5,)", 0), 0u) << r->body;
  }
  // If any refused entry had been written, the count in this answer would have changed.
  EXPECT_EQ(n.api(contar, token)->body, antes);
}

// Four sessions write at the same time, two for each user. Each accepted entry must be recorded
// under the user of its own session, and the stored balances must still agree afterwards.
TEST_F(Web, SessionsWorkAtOnceEachAsItsOwnUser) {
  struct Usuario {
    const char* login;
    const char* senha;
    const char* nome;
  } usuarios[] = {{"maria", kSenhaMaria, "MARIA SILVA"}, {"joao", kSenhaJoao, "JOÃO SOUZA"}};
  constexpr int kPorSessao = 15;
  std::vector<std::thread> threads;
  // Raised by four threads at once, hence atomic; the list of failures is guarded by the mutex
  // instead.
  std::atomic<int> gravados{0};
  std::vector<std::string> falhas;
  std::mutex m;
  for (int s = 0; s < 4; ++s) {
    // The number s is captured by value because the loop changes it while threads run. The rest is
    // captured by reference, which holds because the threads are joined before those variables go
    // out of scope.
    threads.emplace_back([&, s] {
      const Usuario& u = usuarios[s % 2];
      Navegador n(porta());
      // Assertions stay out of the threads: a session that cannot log in just ends, and the total
      // checked after the join falls short.
      if (n.entrar(u.login, u.senha) != 303) return;
      const std::string token = n.token();
      for (int i = 0; i < kPorSessao; ++i) {
        // Two workstations claiming the serial at once: the library refuses one of them with
        // its message, and the user tries again, as it says.
        for (int tentativa = 0; tentativa < 50; ++tentativa) {
          auto r =
              n.api(lancamento("2027-05-10", "3.00", std::string("concorrente ") + u.login), token);
          if (r && r->body.rfind(R"({"ok":true)", 0) == 0) {
            ++gravados;
            break;
          }
          // Only the refusal that asks for another try is repeated, with a bound of 50 so that a
          // lasting conflict cannot hang the test. Any other answer is recorded and the loop goes
          // on to the next entry.
          if (r && r->body.find(kTenteNovamente) != std::string::npos) continue;
          std::lock_guard<std::mutex> l(m);
          falhas.push_back(r ? r->body : "sem resposta");
          break;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 sessions of 15 entries make 60. The first recorded failure, if there is one, is shown as the
  // reason.
  EXPECT_EQ(gravados, 4 * kPorSessao) << (falhas.empty() ? "" : falhas[0]);
  engine::OpenOptions o;
  o.path = *db_;
  auto db = engine::openSqlite(o);
  for (const Usuario& u : usuarios) {
    engine::Sql sql(
        "SELECT count(*) FROM HistoricosDeLancamentos h JOIN Usuarios u ON u.Id = h.IdUsuario "
        "WHERE h.Historico = ");
    // The entries were sent with "concorrente" in lower case and are looked up in upper case, the
    // form in which the ledger keeps the text.
    sql.bind(std::string("CONCORRENTE ") + text::upper(u.login)) << " AND u.IdLogin = ";
    sql.bind(std::string(u.login)) << " AND h.DesUsuario = ";
    sql.bind(std::string(u.nome));
    auto c = db->open(sql);
    c->next();
    // Two of the four sessions belong to each user, so 2 * 15 = 30 rows must carry both the login,
    // by way of IdUsuario, and the name in DesUsuario. A row recorded under the wrong user would
    // lower this count.
    EXPECT_EQ(c->integer(0), 2 * kPorSessao) << u.login;
  }
  // Interleaved writes could leave running balances that do not follow from the rows, even with
  // the right number of rows.
  EXPECT_EQ(ledger::verificarSaldos(*db).linhasDivergentes, 0);
}

// A form's amounts and dates are read as people type them, by the tool's own rules, whatever the
// browser's language; without the form's header the contract's forms stand as they are.
TEST_F(Web, FormAmountsAndDatesAreReadTheBrazilianWayAndNothingIsRounded) {
  Navegador n(porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  // The common tail of the refusals. It begins with the quote that closes the typed value, so each
  // case supplies the text up to that value.
  const char* const kFormasDeValor = "'. Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos)";
  // With the form's header a comma marks the decimals and a point groups thousands: "1.500,50" is
  // 1500.50, while "1.5" and "1500.50" are refused. Without it the reverse holds: "1500.50" is
  // taken and "1500,50" is refused. "1,005" has a third decimal and is refused, not rounded.
  const struct {
    std::string data, valor;
    bool doFormulario;
    std::string gravado;  // what the answer holds; "" when refused with error 13 and `recusa`
    std::string recusa;
  } casos[] = {
      {"2027-07-01", "1.500,50", true, R"("Valor":"1500.50")", ""},
      {"2027-07-01", "1500,50", true, R"("Valor":"1500.50")", ""},
      {"2027-07-01", "1500", true, R"("Valor":"1500.00")", ""},
      {"2027-07-01", "-1.850,00", true, R"("Valor":"-1850.00")", ""},
      {"2027-07-01", " 7,5 ", true, R"("Valor":"7.50")", ""},
      {"2027-07-01", "1500.50", true, "",
       std::string("Valor inválido em Valor: '1500.50") + kFormasDeValor},
      {"2027-07-01", "1,005", true, "",
       std::string("Valor inválido em Valor: '1,005") + kFormasDeValor},
      {"2027-07-01", "1.5", true, "",
       std::string("Valor inválido em Valor: '1.5") + kFormasDeValor},
      {"2027-07-01", "1500,50", false, "", ""},
      {"2027-07-01", "1500.50", false, R"("Valor":"1500.50")", ""},
      {"05/03/2027", "1,00", true, R"("Data":"2027-03-05)", ""},
      {"5/3/2027", "1,00", true, R"("Data":"2027-03-05)", ""},
      {" 2027-03-05 ", "1,00", true, R"("Data":"2027-03-05)", ""},
      {"03/15/2027", "1,00", true, "",
       "Data inválida em DataPrevisao: '03/15/2027'. Formas aceitas"},
      {"31/02/2027", "1,00", true, "", "Data inválida em DataPrevisao: '31/02/2027'"},
      {"05/03/27", "1,00", true, "", "Data inválida em DataPrevisao: '05/03/27'"},
      {"05/03/2027 10:00", "1,00", true, "", "Data com hora em DataPrevisao"},
      {"30/12/1899", "1,00", true, "", "Data anterior a 1900 em DataPrevisao"},
      {"05/03/2027", "1.00", false, R"("Data":"2027-03-05)", ""},
  };
  for (const auto& c : casos) {
    auto r = n.api(lancamento(c.data.c_str(), c.valor.c_str(), "digitado", "1.0101", "3"), token,
                   c.doFormulario);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The expected dates have no closing quote, so they match whatever follows the day in the
    // answer.
    if (!c.gravado.empty()) {
      EXPECT_NE(r->body.find(c.gravado), std::string::npos)
          << c.data << " " << c.valor << ": " << r->body;
    } else {
      EXPECT_EQ(r->body.rfind(R"({"ok":false,"erro":{"numero":13,)", 0), 0u) << r->body;
      // Where recusa is empty this matches any text, and only error number 13 is checked.
      EXPECT_NE(r->body.find(c.recusa), std::string::npos) << r->body;
    }
  }
  // A partial settlement's amount too.
  auto l = n.api(lancamento("2027-07-02", "900,00", "a baixar"), token, true);
  // The 5 is the length of the searched text "Id": with its quotes and colon, so i points at the
  // first digit; the Id runs from there to the next comma.
  const size_t i = l->body.find(R"("Id":)") + 5;
  const std::string id = l->body.substr(i, l->body.find(',', i) - i);
  auto b =
      n.api(R"({"op":"BaixarLancamentoFX","TipoBaixa":2,"IdLancamento":)" + id +
                R"(,"IdConcorrencia":0,"ValorBaixado":"600,00","DataRealizacao":"2027-07-02"})",
            token, true);
  EXPECT_NE(b->body.find(R"("Valor":"600.00")"), std::string::npos) << b->body;
}

// One entry whose description holds every character that HTML treats specially is written, and
// then the pages are read for two things: that the raw text does not appear, and that the escaped
// text does.
TEST_F(Web, EveryPageEscapesItsValuesAndRunsNoInlineScript) {
  Navegador n(porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  // The backslashes are JSON escapes inside a raw string, so the description that arrives has
  // plain double quotes around the x.
  auto r = n.api(lancamento("2027-06-01", "7.00", R"(<script>alert(\"x\")</script> & 'q')"), token);
  ASSERT_EQ(r->body.rfind(R"({"ok":true)", 0), 0u) << r->body;
  const size_t i = r->body.find(R"("Id":)") + 5;
  const std::string id = r->body.substr(i, r->body.find(',', i) - i);
  // Every script element of a page loads a file of the server: none carries code inline.
  auto scriptEmbutido = [](const std::string& html) {
    for (size_t p = html.find("<script"); p != std::string::npos; p = html.find("<script", p + 1)) {
      const std::string tag = html.substr(p, html.find('>', p) - p);
      if (tag.find(" src=\"/estatico/") == std::string::npos) return true;
    }
    return false;
  };
  // The pages are read with and without filters, and an unknown path is among them because the
  // error page must send the same headers.
  for (const std::string& caminho :
       std::vector<std::string>{"/", "/razao", "/razao?dimensao=conta&codigo=1.0101&de=2027-06-01",
                                "/saldos", "/saldos?dimensao=tipo&data=2027-12-31", "/lancar",
                                "/cadastros", "/lancamento?id=" + id, "/nada"}) {
    auto p = n.get(caminho);
    ASSERT_TRUE(p) << caminho;
    EXPECT_EQ(p->status, caminho == "/nada" ? 404 : 200) << caminho;
    EXPECT_NE(p->get_header_value("Content-Security-Policy").find("script-src 'self';"),
              std::string::npos);
    EXPECT_EQ(p->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(scriptEmbutido(p->body)) << caminho;
    // Upper case, because the description is stored that way; the search for inline scripts above
    // looks for lower-case tags and would miss it.
    EXPECT_EQ(p->body.find("<SCRIPT>"), std::string::npos) << caminho;
    EXPECT_EQ(p->body.find("' & '"), std::string::npos) << caminho;
  }
  // These two pages show the entry, so the escaped form must be there. Without this check a page
  // that dropped the description would pass too.
  for (const std::string& caminho : std::vector<std::string>{
           "/razao?dimensao=conta&codigo=1.0101&de=2027-06-01", "/lancamento?id=" + id}) {
    EXPECT_NE(n.get(caminho)->body.find(
                  "&lt;SCRIPT&gt;ALERT(&quot;X&quot;)&lt;/SCRIPT&gt; &amp; &apos;Q&apos;"),
              std::string::npos)
        << caminho;
  }
  // A bad filter is the page's message, not a failure of the server.
  auto ruim = n.get("/razao?de=31/02/2027");
  EXPECT_EQ(ruim->status, 400);
  EXPECT_NE(ruim->body.find("Data inválida em &apos;de&apos;"), std::string::npos) << ruim->body;
}

// The token and the cookie are saved before the logout, because afterwards the browser has neither
// and both are needed to try the old session again.
TEST_F(Web, LogoutNeedsTheTokenAndEndsTheSession) {
  Navegador n(porta());
  ASSERT_EQ(n.entrar("joao", kSenhaJoao), 303);
  const std::string token = n.token(), sessao = n.cookies["fluxora_sessao"];
  EXPECT_EQ(n.postar("/sair", {})->status, 403);
  EXPECT_EQ(n.postar("/sair", {{"csrf", std::string(64, 'f')}})->status, 403);
  // The two refused logouts, without a token and with a wrong one, must have left the session
  // open.
  EXPECT_EQ(n.get("/razao")->status, 200);
  auto saiu = n.postar("/sair", {{"csrf", token}});
  EXPECT_EQ(saiu->status, 303);
  EXPECT_EQ(saiu->get_header_value("Location"), "/entrar?saiu=1");
  EXPECT_EQ(n.cookies.count("fluxora_sessao"), 0u);
  n.cookies["fluxora_sessao"] = sessao;  // the old cookie, kept by someone, opens nothing
  // A page sends a browser without a session to the login with 303, while the API answers 401,
  // which a script can tell apart.
  EXPECT_EQ(n.get("/")->status, 303);
  EXPECT_EQ(n.api(R"({"op":"AbrirRecordsetFX","SQL":"SELECT 1"})", token)->status, 401);
}

// Uses its own server: failures are counted by client address and all tests connect from the
// loopback, so on the shared server they would slow the logins of other tests.
TEST(WebSafeguards, RepeatedFailedLoginsOfAClientAreSlowed) {
  TempDir dir;
  ServidorEmTeste s(configuracao(novoRazao(dir, "razao.db")));
  Navegador n(s.porta());
  // The number of free failures comes from the server's defaults, so the test follows them when
  // they change. Each of these gets the usual 401, and the next attempt gets 429.
  for (int i = 0; i < web::LimitesDeEntrada{}.falhasLivresPorEndereco; ++i)
    EXPECT_EQ(n.entrar("maria", "errada"), 401);
  // Now even the right password waits: it is not tried before the delay has passed.
  EXPECT_EQ(n.entrar("maria", kSenhaMaria), 429);
  EXPECT_NE(n.ultimaEntrada.find("Muitas tentativas"), std::string::npos);
  EXPECT_EQ(n.cookies.count("fluxora_sessao"), 0u);
  // The pause has to outlast the first delay; if that delay is made longer, this must grow with
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(n.entrar("maria", kSenhaMaria), 303);
}

TEST(WebSafeguards, AnIdleSessionExpires) {
  TempDir dir;
  ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  c.inatividade = std::chrono::seconds(1);
  ServidorEmTeste s(c);
  Navegador n(s.porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  // Half a second more than the idle limit set above, with no request in between that would count
  // as activity.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto r = n.get("/razao?dimensao=conta&codigo=1.01");
  EXPECT_EQ(r->status, 303);
  // (cpp-httplib's client hands the Location over decoded)
  EXPECT_EQ(r->get_header_value("Location"),
            "/entrar?expirada=1&voltar=/razao?dimensao=conta&codigo=1.01");
  EXPECT_EQ(n.api(R"({"op":"AbrirRecordsetFX","SQL":"SELECT 1"})", token)->status, 401);
}

// A login leads back to the page it was asked from, and only to a page of this server; two login
// forms open in two tabs of one browser both log in, and the pages of the first tab go on
// working after the second tab's login.
TEST(WebEntrada, ALoginLeadsBackAndTwoTabsBothWork) {
  TempDir dir;
  ServidorEmTeste s(configuracao(novoRazao(dir, "razao.db")));
  Navegador n(s.porta());
  auto r = n.get("/lancamento?id=5");
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/entrar?voltar=/lancamento?id=5");  // decoded
  // The return path is percent-encoded so that its own "?" and "=" stay inside the value; it
  // decodes to /lancamento?id=5.
  const std::string aba1 = n.get("/entrar?voltar=%2Flancamento%3Fid%3D5")->body;
  EXPECT_NE(aba1.find(R"(<input type="hidden" name="voltar" value="/lancamento?id=5">)"),
            std::string::npos)
      << aba1;
  const std::string aba2 = n.get("/entrar")->body;  // a second tab
  // The token goes with the browser's login cookie and not with each form, so opening the second
  // tab does not invalidate the form in the first.
  EXPECT_EQ(Navegador::campoCsrf(aba2), Navegador::campoCsrf(aba1));
  EXPECT_NE(Navegador::campoCsrf(Navegador(s.porta()).get("/entrar")->body),
            Navegador::campoCsrf(aba1));  // another browser's own

  // Posts a form as its tab would: the token and the return path come from the form given, not
  // from the latest page. The path is left out when the form has none, as for the second tab,
  // whose login then leads to "/".
  auto entrar = [&](const std::string& form, const std::string& usuario, const char* senha) {
    httplib::Params campos{
        {"usuario", usuario}, {"senha", senha}, {"csrf", Navegador::campoCsrf(form)}};
    const std::string voltar = Navegador::aspasDepoisDe(form, R"(name="voltar" value=")");
    if (!voltar.empty()) campos.emplace("voltar", voltar);
    return n.postar("/entrar", campos);
  };
  r = entrar(aba1, "maria", kSenhaMaria);
  ASSERT_EQ(r->status, 303) << r->body;
  EXPECT_EQ(r->get_header_value("Location"), "/lancamento?id=5");
  // Read before the second login, which replaces the session cookie in this browser.
  const std::string tokenDaAba1 = n.token(), cookieDaAba1 = n.cookies["fluxora_sessao"];
  r = entrar(aba2, "maria", kSenhaMaria);
  ASSERT_EQ(r->status, 303) << r->body;
  EXPECT_EQ(r->get_header_value("Location"), "/");
  EXPECT_NE(n.cookies["fluxora_sessao"], cookieDaAba1);  // a new session cookie at every login
  const std::string contar = R"({"op":"AbrirRecordsetFX","SQL":"SELECT count(*) FROM Usuarios"})";
  // The page token of the first tab is sent with the cookie of the second login. It is accepted
  // because both logins are of the same user in the same browser.
  EXPECT_EQ(n.api(contar, tokenDaAba1)->body.rfind(R"({"ok":true)", 0), 0u);
  // A fresh browser holding only the replaced cookie, to show that the session behind it is over
  // and not merely forgotten by the first browser.
  Navegador velho(s.porta());
  velho.cookies["fluxora_sessao"] = cookieDaAba1;
  EXPECT_EQ(velho.api(contar, tokenDaAba1)->status, 401);  // the first session is closed
  // Another user's login in the same browser gets a token of its own.
  r = entrar(aba2, "joao", kSenhaJoao);
  ASSERT_EQ(r->status, 303) << r->body;
  // 403 and not 401: the browser has a valid session, now joao's, but the token came from maria's.
  EXPECT_EQ(n.api(contar, tokenDaAba1)->status, 403);
  EXPECT_EQ(n.api(contar, n.token())->body.rfind(R"({"ok":true)", 0), 0u);

  // Never to another site, nor with a line of its own.
  for (const char* voltar : {"//outro.example/x", "/\\outro.example", "https://outro.example/",
                             "/razao\r\nSet-Cookie: x=1", "razao", "/a b"}) {
    // A new browser for each value, because one already logged in would be redirected from /entrar
    // and get no form. The path is added by hand to the post, so the server must check it there
    // and not just when it draws the form.
    Navegador m(s.porta());
    const std::string form = m.get("/entrar")->body;
    r = m.postar("/entrar", {{"usuario", "maria"},
                             {"senha", kSenhaMaria},
                             {"csrf", Navegador::campoCsrf(form)},
                             {"voltar", voltar}});
    ASSERT_EQ(r->status, 303) << voltar;
    EXPECT_EQ(r->get_header_value("Location"), "/") << voltar;
    // The browser is logged in by now, so /entrar redirects at once; this second way to a redirect
    // must turn down the same values.
    EXPECT_EQ(m.get(std::string("/entrar?voltar=") + httplib::detail::encode_query_param(voltar))
                  ->get_header_value("Location"),
              "/")
        << voltar;
  }
  // Return paths were sent in queries and in form bodies, and neither belongs in the access log.
  EXPECT_EQ(s.registro().find("voltar"), std::string::npos) << s.registro();
}

TEST(WebSafeguards, BodiesOverTheLimitAreRefusedAndAStopFinishesRequestsInFlight) {
  TempDir dir;
  ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  // 64 KiB, against a body of a little over 100 KiB below; the login form and the other queries
  // stay well under it.
  c.conexoes.maximoDoCorpo = 64 * 1024;
  ServidorEmTeste s(c);
  Navegador n(s.porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  const std::string grande =
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT ')" + std::string(100 * 1024, 'x') + R"('"})";
  auto recusado = n.api(grande, token);
  EXPECT_EQ(recusado->status, 413);
  EXPECT_EQ(recusado->body.rfind(R"({"ok":false,"erro":{"numero":5,)", 0), 0u) << recusado->body;

  // A request that takes a while is in flight when the server is told to stop: it is answered.
  std::string resposta;
  // The slow query goes through a second browser that borrows the cookies, and so the same session
  // and token.
  std::thread longa([&] {
    Navegador outro(s.porta());
    outro.cookies = n.cookies;
    auto r = outro.api(
        R"({"op":"AbrirRecordsetFX","SQL":"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) SELECT count(*) FROM c"})",
        token);
    resposta = r ? r->body : "sem resposta";
  });
  // Gives the request time to reach the server; a stop that came first would refuse the
  // connection. The query must also run longer than this pause to be in flight when the stop
  // comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  s.parar();
  // The join comes before the answer is read, since the thread writes it.
  longa.join();
  EXPECT_EQ(resposta,
            "{\"ok\":true,\"campos\":[\"count(*)\"],\"linhas\":[[2000000]],\"RecordCount\":1}\n");
  // After the stop nothing listens on the port, so there is no response at all and the result is
  // false.
  EXPECT_FALSE(Navegador(s.porta()).get("/entrar"));
}

// A host's query that would never end is interrupted once the requests in flight have had their
// time after a stop: the server stops, and the query's request is answered.
TEST(WebSafeguards, AStopInterruptsAHostQueryThatWouldNotEnd) {
  TempDir dir;
  ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  // Kept short because the query below has no end, so the stop always waits this long before it
  // interrupts.
  c.prazoDeEncerramento = std::chrono::milliseconds(200);
  ServidorEmTeste s(c);
  Navegador n(s.porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  std::string resposta;
  // The recursion has no WHERE to end it, unlike the query in the test before. If the stop did not
  // interrupt it, the test would hang at parar(), which waits for the serving thread.
  std::thread sem_fim([&] {
    auto r = n.api(
        R"({"op":"AbrirRecordsetFX","SQL":"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"})",
        token);
    resposta = r ? r->body : "sem resposta";
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  s.parar();
  sem_fim.join();
  // The client still gets a complete JSON error, not a dropped connection.
  EXPECT_EQ(
      resposta,
      R"({"ok":false,"erro":{"numero":9,"descricao":"A consulta foi interrompida: o programa está encerrando.","origem":"em Fluxora.AbrirRecordsetFX"}})"
      "\n");
}

// The dashboard draws what is overdue apart from what is still to come, inflows apart from
// outflows, and its card shows both.
TEST(WebPainel, OverdueInflowsAndOutflowsAreShownApart) {
  TempDir dir;
  ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  // Fixes today at 10 March 2027, so the entries dated 9 March are overdue by one day whenever the
  // test runs.
  c.hoje = [] { return *DateTime::parse("2027-03-10"); };
  ServidorEmTeste s(c);
  Navegador n(s.porta());
  ASSERT_EQ(n.entrar("maria", kSenhaMaria), 303);
  const std::string token = n.token();
  // Opposite signs on the same day: were they netted, the page would show a single 200.00 instead
  // of 1000.00 and -800.00.
  for (const char* valor : {"1000.00", "-800.00"})
    ASSERT_EQ(n.api(lancamento("2027-03-09", valor, "vencido", "1.0101", "3"), token)
                  ->body.rfind(R"({"ok":true)", 0),
              0u);
  const std::string painel = n.get("/")->body;
  std::string dados = Navegador::aspasDepoisDe(painel, R"(data-fluxo=")");
  // The JSON sits in an HTML attribute with its quotes escaped. Each &quot;, six characters long,
  // becomes a quote again before parsing.
  for (size_t i; (i = dados.find("&quot;")) != std::string::npos;) dados.replace(i, 6, "\"");
  std::string erro;
  const auto g = json::parse(dados, erro);
  ASSERT_TRUE(g) << erro;
  // "hoje" holds the position of today in the daily series, so the position before it is 9 March.
  const size_t ontem = static_cast<size_t>(std::stoi(g->find("hoje")->text()) - 1);
  auto no = [&](const char* serie) { return g->find(serie)->items().at(ontem).text(); };
  EXPECT_EQ(no("entradasVencidas"), "1000.00");
  EXPECT_EQ(no("saidasVencidas"), "-800.00");
  // What is overdue must not be counted a second time among the forecasts of the same day.
  EXPECT_EQ(no("entradasPrevistas"), "0.00");
  EXPECT_EQ(no("saidasPrevistas"), "0.00");
  // The cards show amounts in the Brazilian format, 1.000,00, while the data for the chart keeps
  // the plain 1000.00.
  EXPECT_NE(painel.find(R"(<span id="entradas-vencidas">1.000,00</span>)"), std::string::npos);
  EXPECT_NE(painel.find(R"(<span id="saidas-vencidas" class="negativo">-800,00</span>)"),
            std::string::npos);
}

TEST(WebSafeguards, UnderHttpsTheCookiesAreSecure) {
  TempDir dir;
  const std::string cert = dir.file("cert.pem"), chave = dir.file("chave.pem");
  // Makes a throwaway key and certificate in the test's directory; where the command fails the
  // test is skipped, not failed.
  const std::string gerar =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" + chave +
      "' -out '" + cert + "' >/dev/null 2>&1";
  if (std::system(gerar.c_str()) != 0) GTEST_SKIP() << "openssl não está instalado";
  ConfiguracaoDoServidor c = configuracao(novoRazao(dir, "razao.db"));
  c.certificado = cert;
  c.chave = chave;
  ServidorEmTeste s(c);
  httplib::SSLClient cliente("127.0.0.1", s.porta());
  // The certificate is self-signed, so no authority vouches for it and the client's check would
  // refuse the connection.
  cliente.enable_server_certificate_verification(false);
  auto r = cliente.Get("/entrar");
  ASSERT_TRUE(r);
  // The same attributes as over HTTP, now followed by Secure; the raw header is read because a
  // cookie store would keep just the name and value.
  EXPECT_NE(cookieDefinido(r, "fluxora_entrada").find("; HttpOnly; SameSite=Strict; Secure"),
            std::string::npos);
  EXPECT_NE(r->get_header_value("Strict-Transport-Security"), "");
}

}  // namespace
}  // namespace fluxora::testing
