// The automation interface of `fluxora run`: one JSON request per line, one JSON response per
// line. Each facade operation registers its handler under its own name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comum/json.h"
#include "fluxora/fluxora.h"

namespace fluxora::automacao {

// What a handler needs: the facade of the run and the database path given on the command line.
struct AutomationContext {
  Fluxora& fluxora;
  std::string databasePath;
};

// A handler reads its parameters from the request and returns the members of a successful
// response besides "ok"; failures are raised (FluxoraError, or RequestError for bad values).
using OpHandler = std::function<json::Value(AutomationContext&, const json::Value& request)>;

// A parameter of an operation: its name (the request key), its type and what a missing key
// means, as the README's table of operations shows them.
struct OpParam {
  const char* name;
  const char* type;          // "text", "integer", "amount", "date", "date or text"
  const char* defaultValue;  // what a missing key (or null) stands for
};

struct OpDeclaration {
  std::string name;
  std::vector<OpParam> params;  // in the operation's order
};

// Registers an operation: its parameters are declared once, here. A request with a key that is
// not among them (other than "op") is refused with number 5 naming the key, and nothing is done;
// the handler reads only declared parameters.
struct RegisterOp {
  RegisterOp(const char* name, std::vector<OpParam> params, OpHandler handler);
};

// Every registered operation with its parameters, by name.
std::vector<OpDeclaration> declaredOps();

// A request value that cannot be turned into its parameter (wrong JSON type, bad text): the
// platform's type mismatch (13), as an Automation host would get it.
struct RequestError {
  std::string descricao;
  int32_t numero = 13;
};

// A failure response: {"ok":false,"erro":{"numero","descricao","origem"}}, with "mensagem" when
// it is not empty.
json::Value failure(int32_t numero, const std::string& descricao, const std::string& origem,
                    const std::string& mensagem = "");

// Answers one request line; never throws.
std::string answer(AutomationContext& ctx, const std::string& line);

// Parameter readers: a missing key (or null) gives the parameter's default.
std::string textParam(const json::Value& req, const char* key);
int32_t intParam(const json::Value& req, const char* key);
Currency amountParam(const json::Value& req, const char* key);
// A date parameter: a date, or the zero date when missing. A text that is not a date is a
// RequestError (the parameter's type is a date).
DateTime dateParam(const json::Value& req, const char* key);
// An optional-value parameter: empty when missing, a date when the text reads as one, else the
// text itself (so the library's own checks judge it).
Variant variantParam(const json::Value& req, const char* key);

// Encodings of results.
json::Value amountJson(Currency c);
json::Value variantJson(const Variant& v);
json::Value entryJson(const CLancamento& e);
// The entry `e` as its row holds it right after the operation (the amount and the balances in
// hundredths, as stored), read back on the calling thread's connection; `e` itself when another
// workstation has already deleted the row.
json::Value storedEntryJson(const CLancamento& e);
json::Value recordsetJson(const Recordset& rs);

}  // namespace fluxora::automacao
