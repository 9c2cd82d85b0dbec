/*
 * Turns one JSON request line into one JSON response line by way of a process-wide table of named
 * operations. RegisterOp objects fill the table, and answer() parses the line, finds the
 * operation, refuses undeclared keys and then runs the handler. The handler pulls typed values out
 * of the request with the parameter readers and builds its result with the JSON encoders. While it
 * runs, a thread-local pointer marks the operation in progress, so that a reader asked for an
 * undeclared key raises an error. Exceptions from the handler become failure responses.
 */
#include "automacao/automation.h"

#include <map>

#include "interno/banco.h"
#include "interno/texto.h"

namespace fluxora::automacao {

namespace {

struct Op {
  std::vector<OpParam> params;
  OpHandler handler;
};

// The map is a function-local static because RegisterOp objects in other source files use it
// during static initialization, whose order between files is not fixed. The first caller
// constructs it. Map nodes do not move, so a pointer to an Op stays valid when more operations are
// added.
std::map<std::string, Op>& ops() {
  static std::map<std::string, Op> r;
  return r;
}

// The operation being answered on this thread: its parameter readers accept only its declared
// parameters.
thread_local const Op* current = nullptr;

// Sets `current` for one handler call and clears it even when the handler throws. It resets to
// null rather than to the previous value, so these guards must not be nested on one thread.
struct Answering {
  explicit Answering(const Op& op) { current = &op; }
  ~Answering() { current = nullptr; }
};

bool declared(const Op& op, const std::string& key) {
  for (const OpParam& p : op.params)
    if (key == p.name) return true;
  return false;
}

// The first key of the request that is not a parameter of the operation, if any.
const std::string* unknownKey(const Op& op, const json::Value& req) {
  // "op" is exempt because it selects the operation and no operation declares it. Only the first
  // offending key is reported.
  for (const auto& [key, value] : req.members())
    if (key != "op" && !declared(op, key)) return &key;
  return nullptr;
}

// Joins the names in declaration order, as in "IdLancamento, IdConcorrencia"; an operation without
// parameters gives "nenhum".
std::string paramList(const Op& op) {
  std::string s;
  for (const OpParam& p : op.params) s += (s.empty() ? "" : ", ") + std::string(p.name);
  return s.empty() ? "nenhum" : s;
}

}  // namespace

json::Value failure(int32_t numero, const std::string& descricao, const std::string& origem,
                    const std::string& mensagem) {
  json::Value r = json::Value::object();
  r.set("ok", json::Value::boolean(false));
  // `e` refers to the object stored inside `r`, so filling it fills the response. It is complete
  // before "mensagem" is added to `r`.
  json::Value& e = r.set("erro", json::Value::object());
  e.set("numero", json::Value::number(numero));
  e.set("descricao", json::Value::string(descricao));
  e.set("origem", json::Value::string(origem));
  if (!mensagem.empty()) r.set("mensagem", json::Value::string(mensagem));
  return r;
}

namespace {

// The platform's "invalid procedure call or argument", for requests the interface cannot read.
constexpr int32_t kBadRequest = 5;

// Common entry of the readers. A key the running operation did not declare is a programming error,
// raised as logic_error, which answer() reports as number 51. With no operation in progress the
// check is skipped. An explicit JSON null counts as a missing key.
const json::Value* member(const json::Value& req, const char* key) {
  if (current && !declared(*current, key))
    throw std::logic_error(std::string("parâmetro não declarado: ") + key);
  const json::Value* v = req.find(key);
  return v && !v->isNull() ? v : nullptr;
}

// Being [[noreturn]], it lets amountParam and dateParam end with this call and no return
// statement. RequestError supplies its default number, 13.
[[noreturn]] void badParam(const char* key, const char* expected) {
  throw RequestError{std::string("Tipos incompatíveis: parâmetro '") + key +
                     "' inválido, esperava " + expected + "."};
}

}  // namespace

RegisterOp::RegisterOp(const char* name, std::vector<OpParam> params, OpHandler handler) {
  // Registering the same name again replaces the earlier operation.
  ops()[name] = Op{std::move(params), std::move(handler)};
}

std::vector<OpDeclaration> declaredOps() {
  std::vector<OpDeclaration> r;
  // The map iterates in key order, so the list is sorted by name whatever the order of
  // registration.
  for (const auto& [name, op] : ops()) r.push_back({name, op.params});
  return r;
}

std::string answer(AutomationContext& ctx, const std::string& line) {
  std::string mensagem;
  HostCallbacks callbacks;
  callbacks.messageBox = [&](const std::string& prompt, int, const std::string&) {
    // A later prompt overwrites an earlier one, so a failure carries only the last text.
    mensagem = prompt;
    return 1;
  };
  SetHostCallbacks(callbacks);
  std::string error;
  const auto req = json::parse(line, error);
  if (!req) return json::dump(failure(kBadRequest, error, "fluxora run", ""));
  if (req->type() != json::Value::Type::Object)
    return json::dump(
        failure(kBadRequest, "A requisição deve ser um objeto JSON.", "fluxora run", ""));
  const json::Value* op = req->find("op");
  if (!op || op->type() != json::Value::Type::String)
    return json::dump(failure(kBadRequest, "A requisição não informa 'op'.", "fluxora run", ""));
  auto it = ops().find(op->text());
  if (it == ops().end())
    return json::dump(
        failure(kBadRequest, "Operação desconhecida: '" + op->text() + "'.", "fluxora run", ""));
  // Checked before the handler runs, because a misspelt key would otherwise look like a missing
  // one: "IdLancamentos" would leave IdLancamento at 0 and the operation would go ahead with that
  // value.
  if (const std::string* key = unknownKey(it->second, *req))
    return json::dump(failure(kBadRequest,
                              "Parâmetro desconhecido em " + op->text() + ": '" + *key +
                                  "'. Os parâmetros de " + op->text() +
                                  " são: " + paramList(it->second) + ".",
                              "fluxora run", ""));
  try {
    // Covers the handler call and the building of the response; on an exception it is destroyed
    // before the catch clause runs.
    const Answering answering(it->second);
    json::Value result = it->second.handler(ctx, *req);
    json::Value r = json::Value::object();
    r.set("ok", json::Value::boolean(true));
    // The handler's members are copied to the top level, beside "ok", not nested under a key of
    // their own.
    for (const auto& [k, v] : result.members()) r.set(k, v);
    return json::dump(r);
  } catch (const FluxoraError& e) {
    return json::dump(failure(e.numero(), e.descricao(), e.origem(), mensagem));
  } catch (const RequestError& e) {
    // RequestError does not derive from std::exception, so it needs its own clause.
    return json::dump(failure(e.numero, e.descricao, "fluxora run", ""));
  } catch (const std::exception& e) {
    return json::dump(failure(51, std::string("Erro interno: ") + e.what(), "fluxora run", ""));
  }
}

std::string textParam(const json::Value& req, const char* key) {
  const json::Value* v = member(req, key);
  // A missing key and an empty text give the same result; a caller that must tell them apart has
  // to look at the request itself.
  if (!v) return "";
  if (v->type() != json::Value::Type::String) badParam(key, "um texto");
  // A NUL inside a text would be cut short by other readers of the file (and by the engine's
  // own length checks): such a text is refused here.
  if (!text::isCleanUtf8(v->text())) badParam(key, "um texto sem caracteres nulos");
  return v->text();
}

int32_t intParam(const json::Value& req, const char* key) {
  const json::Value* v = member(req, key);
  if (!v) return 0;
  const std::string& t = v->text();
  if (v->type() != json::Value::Type::Number && v->type() != json::Value::Type::String)
    badParam(key, "um número inteiro");
  // Eleven characters fit the longest 32-bit value, "-2147483648", and keep std::stoll far from
  // overflow. Fractions and exponents are refused even when the value is whole, such as 1e3 or
  // 5.0.
  if (t.empty() || t.size() > 11 || t.find_first_of(".eE") != std::string::npos)
    badParam(key, "um número inteiro");
  size_t used = 0;
  long long n;
  try {
    n = std::stoll(t, &used);
  } catch (...) {
    badParam(key, "um número inteiro");
  }
  // `used` catches trailing characters: "12a" converts to 12 with used = 2 against a size of 3.
  // The range test catches values such as 2147483648, which has only ten characters but exceeds
  // INT32_MAX.
  if (used != t.size() || n < INT32_MIN || n > INT32_MAX)
    badParam(key, "um número inteiro de 32 bits");
  return static_cast<int32_t>(n);
}

Currency amountParam(const json::Value& req, const char* key) {
  const json::Value* v = member(req, key);
  if (!v) return Currency();
  if (v->type() != json::Value::Type::Number && v->type() != json::Value::Type::String)
    badParam(key, "um valor decimal");
  // A JSON number goes through json::plainDecimal first, while a string reaches Currency::parse as
  // written. If either step gives nothing, the same refusal follows.
  const auto plain = v->type() == json::Value::Type::Number ? json::plainDecimal(v->text())
                                                            : std::optional<std::string>(v->text());
  if (plain) {
    if (auto c = Currency::parse(*plain)) return *c;
  }
  badParam(key, "um valor decimal com até quatro casas, dentro do limite monetário");
}

DateTime dateParam(const json::Value& req, const char* key) {
  const json::Value* v = member(req, key);
  if (!v) return DateTime();
  if (v->type() == json::Value::Type::String) {
    if (auto d = DateTime::parse(v->text())) return *d;
  }
  badParam(key, "uma data (AAAA-MM-DD, AAAA-MM-DD HH:MM:SS ou dd/mm/aaaa)");
}

Variant variantParam(const json::Value& req, const char* key) {
  const json::Value* v = member(req, key);
  if (!v) return Variant();
  if (v->type() != json::Value::Type::String) badParam(key, "uma data ou um texto");
  if (!text::isCleanUtf8(v->text())) badParam(key, "uma data ou um texto sem caracteres nulos");
  // The date reading is tried first, so a text that parses as a date never arrives as text.
  if (auto d = DateTime::parse(v->text())) return *d;
  return v->text();
}

json::Value amountJson(Currency c) {
  // Written as a string so that a JSON reader working in binary floating point cannot round the
  // amount.
  return json::Value::string(c.toString());
}

json::Value variantJson(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
      return json::Value::null();
    case Variant::Kind::Boolean:
      return json::Value::boolean(v.asBool());
    case Variant::Kind::Integer:
      return json::Value::number(v.asInteger());
    case Variant::Kind::Currency:
      return amountJson(v.asCurrency());
    case Variant::Kind::Double: {
      const std::string t = v.toText();
      // JSON has no number form for infinities or NaN, so these go out as strings. An exponent's
      // "e" is not searched for and stays a number.
      if (t.find_first_of("ni") != std::string::npos) return json::Value::string(t);  // inf, nan
      return json::Value::number(t);
    }
    case Variant::Kind::Date:
      return json::Value::string(v.asDate().toString());
    case Variant::Kind::Text:
      return json::Value::string(v.asText());
  }
  return json::Value::null();
}

// Keys are the accessor names. Amounts go out as strings, and the dates held in a Variant become
// null when empty.
json::Value entryJson(const CLancamento& e) {
  json::Value o = json::Value::object();
  o.set("Id", json::Value::number(e.Id()));
  o.set("CodConta", json::Value::string(e.CodConta()));
  o.set("CodRecDesp", json::Value::string(e.CodRecDesp()));
  o.set("Valor", amountJson(e.Valor()));
  o.set("DataId", json::Value::string(e.DataId()));
  o.set("Data", variantJson(e.Data()));
  o.set("Documento", json::Value::string(e.Documento()));
  o.set("Historico", json::Value::string(e.Historico()));
  o.set("Estorno", json::Value::boolean(e.Estorno()));
  o.set("Estornado", json::Value::boolean(e.Estornado()));
  o.set("IdUsuario", json::Value::number(e.IdUsuario()));
  o.set("Transferencia", json::Value::number(e.Transferencia()));
  o.set("Realizado", json::Value::string(e.Realizado()));
  o.set("IdConcorrencia", json::Value::number(e.IdConcorrencia()));
  o.set("CodCentroCusto", json::Value::string(e.CodCentroCusto()));
  o.set("IdParceiroComl", json::Value::number(e.IdParceiroComl()));
  o.set("SaldoConta", amountJson(e.SaldoConta()));
  o.set("SaldoRecDesp", amountJson(e.SaldoRecDesp()));
  o.set("SaldoCentroCusto", amountJson(e.SaldoCentroCusto()));
  o.set("SaldoParceiroComl", amountJson(e.SaldoParceiroComl()));
  o.set("SaldoGlobal", amountJson(e.SaldoGlobal()));
  o.set("DataReferencia", variantJson(e.DataReferencia()));
  o.set("DataVencimento", variantJson(e.DataVencimento()));
  o.set("ValorPago", amountJson(e.ValorPago()));
  return o;
}

json::Value storedEntryJson(const CLancamento& e) {
  engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{e.Id()});
  Recordset rs = AbrirRecordset(requireDatabase(FX_ERRO_NAO_INICIALIZADO), sql);
  if (rs.RecordCount() == 0) return entryJson(e);
  CLancamento linha;
  // Loads the row into a fresh object, leaving the caller's entry unchanged.
  linha.CarregarDeRegistro(rs);
  return entryJson(linha);
}

json::Value recordsetJson(const Recordset& rs) {
  json::Value out = json::Value::object();
  json::Value& campos = out.set("campos", json::Value::array());
  // "campos" is filled before "linhas" is added to `out`, so no reference is used after its parent
  // has grown. Each row is an array whose cells follow the order of the row, not an object keyed
  // by field.
  for (const auto& f : rs.FieldNames()) campos.push(json::Value::string(f));
  json::Value& linhas = out.set("linhas", json::Value::array());
  for (const auto& row : rs.Rows()) {
    json::Value& l = linhas.push(json::Value::array());
    for (const auto& v : row) l.push(variantJson(v));
  }
  out.set("RecordCount", json::Value::number(rs.RecordCount()));
  return out;
}

}  // namespace fluxora::automacao
