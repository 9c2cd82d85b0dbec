// The pages of the web face: what each one reads from the ledger, and its rendering through the
// templates (every value escaped by the template engine).
#pragma once

#include <functional>
#include <kainjow/mustache.hpp>
#include <optional>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "interno/banco.h"

namespace fluxora::web {

using Dados = kainjow::mustache::data;

// A page's query parameters: a parameter's value ("" when absent), and whether it was given at
// all (a filter's field sent empty is not a filter left out).
class Parametro {
 public:
  using Leitor = std::function<std::optional<std::string>(const char* nome)>;
  explicit Parametro(Leitor ler) : ler_(std::move(ler)) {}
  std::string operator()(const char* nome) const { return ler_(nome).value_or(""); }
  bool informado(const char* nome) const { return ler_(nome).has_value(); }

 private:
  Leitor ler_;
};

// The layout (pagina.mustache) around the template `modelo`, rendered with `dados`.
std::string renderizar(const std::string& modelo, const Dados& dados);

// Each page's values, added to `d`, read on the session's own connection. A bad filter value raises
// FluxoraError with a Portuguese message.
void dadosDoPainel(Dados& d, engine::Connection& db, DateTime hoje);
// The register opens on the month of `hoje` when no period is given.
void dadosDoRazao(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje);
void dadosDosSaldos(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje);
void dadosDoLancamento(Dados& d, engine::Connection& db, const Parametro& p, DateTime hoje);
void dadosDeLancar(Dados& d, engine::Connection& db, DateTime hoje);
void dadosDosCadastros(Dados& d, engine::Connection& db);

// A date as people read it ("05/03/2027"), empty for no date.
std::string dataParaPessoas(DateTime d);

// A filter's values: a bad one raises FluxoraError 5 with `texto`, or one naming the parameter.
// Dates are read by the tool's rule (dd/mm/aaaa or aaaa-mm-dd).
[[noreturn]] void filtroInvalido(const std::string& texto);
std::optional<DateTime> dataDoFiltro(const Parametro& p, const char* nome);
int inteiroDoFiltro(const Parametro& p, const char* nome, int padrao, int minimo, int maximo);
// An amount for people under `nome`, and `nome`+"Negativo" when it is below zero.
void montante(Dados& d, const char* nome, Currency c);

// The tool's refusal of a typed text ("valor inválido em Valor: ...") as a page's sentence:
// capitalised, with its full stop.
std::string frase(const std::string& recusa);

}  // namespace fluxora::web
