// A browser's part of the HTTP conversation, for the tests of the web face: a cpp-httplib client
// that keeps the cookies it is given and reads the tokens the pages carry.
#pragma once

#include <httplib.h>

#include <map>
#include <string>

namespace fluxora::testing {

class Navegador {
 public:
  explicit Navegador(int porta) : http_("127.0.0.1", porta) { http_.set_read_timeout(60); }

  httplib::Result get(const std::string& caminho) {
    auto r = http_.Get(caminho.c_str(), cabecalhos());
    guardarCookies(r);
    return r;
  }
  httplib::Result postar(const std::string& caminho, const httplib::Params& campos) {
    auto r = http_.Post(caminho.c_str(), cabecalhos(), campos);
    guardarCookies(r);
    return r;
  }
  // One request of the automation contract; `token` is sent as X-CSRF-Token unless empty. A
  // form's request carries its amounts as people type them (the pages' script sends them so).
  httplib::Result api(const std::string& linha, const std::string& token,
                      bool doFormulario = false) {
    httplib::Headers h = cabecalhos();
    if (!token.empty()) h.emplace("X-CSRF-Token", token);
    if (doFormulario) h.emplace("X-Fluxora-Valores", "pt-BR");
    return http_.Post("/api", h, linha, "application/json");
  }

  // Logs in through the form; returns the status of POST /entrar.
  int entrar(const std::string& usuario, const std::string& senha) {
    auto form = get("/entrar");
    auto r = postar("/entrar",
                    {{"usuario", usuario}, {"senha", senha}, {"csrf", campoCsrf(form->body)}});
    ultimaEntrada = r ? r->body : "";
    return r ? r->status : -1;
  }
  // The session's token, as every page carries it.
  std::string token() {
    auto r = get("/");
    return r ? aspasDepoisDe(r->body, R"(<meta name="csrf-token" content=")") : "";
  }
  static std::string campoCsrf(const std::string& html) {
    return aspasDepoisDe(html, R"(name="csrf" value=")");
  }
  // The text between `marca` and the next double quote ("" without `marca`).
  static std::string aspasDepoisDe(const std::string& html, const std::string& marca) {
    const size_t i = html.find(marca);
    if (i == std::string::npos) return "";
    const size_t a = i + marca.size();
    return html.substr(a, html.find('"', a) - a);
  }

  std::map<std::string, std::string> cookies;
  std::string ultimaEntrada;  // the body of the last POST /entrar

 private:
  httplib::Headers cabecalhos() const {
    std::string c;
    for (const auto& [k, v] : cookies) c += (c.empty() ? "" : "; ") + k + "=" + v;
    return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
  }
  void guardarCookies(const httplib::Result& r) {
    if (!r) return;
    for (size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
      const std::string s = r->get_header_value("Set-Cookie", i);
      const size_t igual = s.find('='), fim = s.find(';');
      const std::string nome = s.substr(0, igual), valor = s.substr(igual + 1, fim - igual - 1);
      if (valor.empty())
        cookies.erase(nome);
      else
        cookies[nome] = valor;
    }
  }

  httplib::Client http_;
};

}  // namespace fluxora::testing
