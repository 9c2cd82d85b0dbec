// fluxora._fluxora: the C++ interface for Python, with the same class, method and parameter
// names. Amounts cross as decimal.Decimal, dates as datetime.date or datetime.datetime, every
// failure of the library as fluxora.FluxoraError (numero, descricao, origem, mensagem), of the
// subclass of its class; a value of the wrong Python type raises TypeError, one out of range
// ValueError or OverflowError.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

// The CPython datetime API, after pybind11 (which includes Python.h first).
#include <datetime.h>

#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "conciliacao_module.h"
#include "fluxora/fluxora.h"
#include "inteiros.h"

namespace py = pybind11;
using namespace fluxora;
using fluxora::python::integerIn;
using fluxora::python::reprOf;
using fluxora::python::wrongType;

namespace {

// Python objects the module holds for as long as the process lives: never released, since
// their owners may already be gone when the process ends.
PyObject* pythonType(const char* module, const char* name) {
  return py::object(py::module_::import(module).attr(name)).release().ptr();
}
PyObject* decimalType() {
  static PyObject* const type = pythonType("decimal", "Decimal");
  return type;
}
// The FluxoraError subclass of a class (fluxora._ERROS_POR_CLASSE), FluxoraError itself for
// one without.
py::handle errorTypeOf(ClasseDeErro classe) {
  static PyObject* const base = pythonType("fluxora", "FluxoraError");
  static PyObject* const byClass = pythonType("fluxora", "_ERROS_POR_CLASSE");
  PyObject* t = PyDict_GetItem(byClass, py::int_(static_cast<int>(classe)).ptr());
  return t ? t : base;
}
PyObject* rowType() {
  static PyObject* const type = pythonType("fluxora", "Linha");
  return type;
}

// The PyDate_ and PyDateTime_ macros read through the PyDateTimeAPI pointer, so every caster here
// that uses them calls this first. A failed import leaves the pointer null with a Python error
// set, which is then thrown.
void requireDateTimeApi() {
  if (!PyDateTimeAPI) PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw py::error_already_set();
}

// A Decimal's exact value in plain decimal notation, from its sign, digits and exponent, with
// no trailing zeros after the point; nullopt when it is far outside any amount.
std::optional<std::string> plainDecimal(py::handle decimal) {
  // as_tuple() gives (sign, digits, exponent); for NaN and the infinities the exponent is a
  // letter, not an int.
  const py::tuple parts = decimal.attr("as_tuple")();
  if (!py::isinstance<py::int_>(parts[2])) return std::nullopt;  // NaN, infinity
  const long exponent = parts[2].cast<long>();
  std::string digits;
  for (py::handle d : py::tuple(parts[1])) digits += static_cast<char>('0' + d.cast<int>());
  // These bounds come before any padding, so Decimal('1E+1000000') is turned down here instead of
  // growing into a string of a million zeros.
  if (digits.size() > 40 || exponent > 20 || exponent < -40) return std::nullopt;
  if (exponent >= 0) {
    // Digits 15 with exponent 2 become "1500".
    digits.append(static_cast<size_t>(exponent), '0');
  } else {
    const size_t decimals = static_cast<size_t>(-exponent);
    // Pads so that at least one digit stands before the point. Digits 5 with exponent -3 get 3 - 1
    // + 1 = 3 zeros, "0005", and the point then goes in at 4 - 3 = 1, giving "0.005".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    // The trailing zeros go so that Decimal('1.500000') is judged as 1.5 and not by its six
    // written decimals. The loop stops at the point at the latest, so zeros of the whole part
    // stay: 100.00 becomes "100." and then "100".
    digits.insert(digits.size() - decimals, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  // The sign is 1 for a negative number and 0 otherwise.
  return (parts[0].cast<int>() ? "-" : "") + digits;
}

// A text of a result row: a byte sequence that is not UTF-8 (written before the library refused
// such texts) is read with U+FFFD in its place rather than making the row unreadable.
py::handle textOf(const std::string& s) {
  PyObject* t = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (!t) throw py::error_already_set();
  return t;
}

}  // namespace

namespace pybind11::detail {

// Amounts: decimal.Decimal (or int) in, decimal.Decimal out. A float is refused: it is not exact.
template <>
struct type_caster<Currency> {
  // The macro declares the member `value` that load fills and supplies the conversions to
  // Currency; the text is the type's name in generated signatures. The casters must be defined
  // ahead of the bindings below that use them.
  PYBIND11_TYPE_CASTER(Currency, const_name("decimal.Decimal"));

  bool load(handle src, bool) {
    std::optional<std::string> text;
    if (PyLong_Check(src.ptr()) && !PyBool_Check(src.ptr())) {
      text = py::str(src).cast<std::string>();
    } else if (PyObject_IsInstance(src.ptr(), decimalType()) == 1) {
      text = plainDecimal(src);
    } else if (PyFloat_Check(src.ptr())) {
      throw py::type_error("Valor inválido: " + reprOf(src) +
                           " é float, que não é exato; use decimal.Decimal (Decimal(\"" +
                           py::str(src).cast<std::string>() + "\")) ou int.");
    } else {
      wrongType(src, "um valor decimal.Decimal ou int");
    }
    std::optional<Currency> c = text ? Currency::parse(*text) : std::nullopt;
    if (!c)
      throw py::value_error("Valor inválido: " + reprOf(src) +
                            " (até quatro casas decimais, dentro do limite monetário).");
    value = *c;
    return true;
  }

  // Goes through text, so no binary floating point touches the amount. The result is a new
  // reference owned by the caller, or null with a Python error set.
  static handle cast(Currency c, return_value_policy, handle) {
    return PyObject_CallFunction(decimalType(), "s", c.toString().c_str());
  }
};

// Dates: datetime.date, or datetime.datetime with a time of day (to the second); None is the
// zero date, which stands for no date. A datetime with a time zone is refused: the library's
// dates are the workstation's civil dates, and a zone dropped in silence would move the day.
template <>
struct type_caster<DateTime> {
  PYBIND11_TYPE_CASTER(DateTime, const_name("datetime.date"));

  bool load(handle src, bool) {
    requireDateTimeApi();
    if (src.is_none()) {
      value = DateTime();
      return true;
    }
    PyObject* o = src.ptr();
    if (!PyDate_Check(o)) wrongType(src, "datetime.date, datetime.datetime ou None");
    const bool withTime = PyDateTime_Check(o);
    if (withTime && PyDateTime_DATE_GET_TZINFO(o) != Py_None)
      throw py::value_error("Data com fuso horário não é aceita: " + reprOf(src) +
                            "; informe a data e a hora locais, sem tzinfo (por exemplo "
                            "d.astimezone().replace(tzinfo=None)).");
    const std::optional<DateTime> d = DateTime::fromCivil(
        PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o),
        withTime ? PyDateTime_DATE_GET_HOUR(o) : 0, withTime ? PyDateTime_DATE_GET_MINUTE(o) : 0,
        withTime ? PyDateTime_DATE_GET_SECOND(o) : 0);
    if (!d)
      throw py::value_error(
          "Data fora do calendário da biblioteca (anos 100 a 9999): " + reprOf(src) + ".");
    value = *d;
    return true;
  }

  static handle cast(DateTime d, return_value_policy, handle) {
    requireDateTimeApi();
    // The counterpart of load, where None became the zero date, so "no date" survives the trip
    // both ways.
    if (d.isZero()) return py::none().release();
    const CivilDate c = d.civil();
    // The Python type depends on the value: a datetime only when hasTime() says so, otherwise a
    // date. The final 0 is the microseconds.
    if (d.hasTime())
      return PyDateTime_FromDateAndTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
    return PyDate_FromDate(c.year, c.month, c.day);
  }
};

// The optional values of the interface: None for empty and null, and the held value's own type.
template <>
struct type_caster<Variant> {
  PYBIND11_TYPE_CASTER(Variant, const_name("object"));

  bool load(handle src, bool convert) {
    requireDateTimeApi();
    PyObject* o = src.ptr();
    if (src.is_none()) {
      value = Variant();
    } else if (PyBool_Check(o)) {
      value = Variant(o == Py_True);
    } else if (PyDate_Check(o)) {
      make_caster<DateTime> d;
      if (!d.load(src, convert)) return false;
      value = Variant(cast_op<DateTime>(d));
    } else if (PyLong_Check(o)) {
      value = Variant(
          integerIn(src, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    } else if (PyFloat_Check(o)) {
      value = Variant(src.cast<double>());
    } else if (PyUnicode_Check(o)) {
      value = Variant(src.cast<std::string>());
    } else if (PyObject_IsInstance(o, decimalType()) == 1) {
      make_caster<Currency> c;
      if (!c.load(src, convert)) return false;
      value = Variant(cast_op<Currency>(c));
    } else {
      wrongType(src, "None, uma data, um número, um decimal.Decimal ou um texto");
    }
    return true;
  }

  static handle cast(const Variant& v, return_value_policy policy, handle parent) {
    switch (v.kind()) {
      case Variant::Kind::Boolean:
        return py::bool_(v.asBool()).release();
      case Variant::Kind::Integer:
        return py::int_(v.asInteger()).release();
      case Variant::Kind::Currency:
        return make_caster<Currency>::cast(v.asCurrency(), policy, parent);
      case Variant::Kind::Double:
        return py::float_(v.asDouble()).release();
      case Variant::Kind::Date:
        return make_caster<DateTime>::cast(v.asDate(), policy, parent);
      case Variant::Kind::Text:
        return textOf(v.asText());
      default:
        return py::none().release();
    }
  }
};

}  // namespace pybind11::detail

namespace {

// ---- Failures ------------------------------------------------------------------------------

// The message box text of the operation whose failure is being raised: kept as the failure
// leaves the operation, taken by the translator, so that a later failure of another call (a
// property write) does not carry it.
std::string& pendingMessage() {
  thread_local std::string text;
  return text;
}

// Marks a call as an operation of the facade: the call guard of its binding. One called from
// inside a host callback of another (and refused) has no message box of its own.
class Operation {
 public:
  Operation() : uncaught_(std::uncaught_exceptions()), nested_(depth()++ > 0) {
    if (!nested_) pendingMessage().clear();
  }
  ~Operation() {
    --depth();
    if (std::uncaught_exceptions() > uncaught_)
      pendingMessage() = nested_ ? std::string() : UltimaMensagem();
  }

 private:
  static int& depth() {
    thread_local int operations = 0;
    return operations;
  }
  int uncaught_;
  bool nested_;
};

// The operations run without the interpreter lock: other Python threads go on meanwhile.
using OperationGuard = py::call_guard<Operation, py::gil_scoped_release>;

void raisePython(const FluxoraError& e) {
  std::string mensagem;
  mensagem.swap(pendingMessage());
  const py::handle type = errorTypeOf(e.classe());
  const py::object error =
      py::reinterpret_borrow<py::object>(type)(e.numero(), e.descricao(), e.origem(), mensagem);
  PyErr_SetObject(type.ptr(), error.ptr());
}

// ---- Host callbacks ------------------------------------------------------------------------

// The Python callbacks of each thread live in a threading.local of the module: Python releases
// them with the thread's own state. The library's callbacks of the thread hold no Python
// object, so that nothing of Python is left for the thread's end (nor for a daemon thread's at
// the interpreter's exit).
PyObject* threadCallbacks() {
  static PyObject* const local = py::module_::import("threading").attr("local")().release().ptr();
  return local;
}

bool finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing();
#else
  return _Py_IsFinalizing();
#endif
}

// What a call whose result is not used returns.
struct Ignored {};

// Calls the thread's Python callback `name` with the lock held and returns its result as an R; a
// Python exception is reported as unraisable and `fallback` returned, since nothing of the
// host's desktop may fail an operation of the library.
template <class R, class... Args>
R callBack(const char* name, R fallback, const Args&... args) {
  if (finalizing()) return fallback;
  py::gil_scoped_acquire gil;
  try {
    const py::object f = py::getattr(threadCallbacks(), name, py::none());
    if (f.is_none()) return fallback;
    py::object r = f(args...);
    if constexpr (std::is_same_v<R, Ignored>) {
      return fallback;
    } else {
      return r.cast<R>();
    }
  } catch (py::error_already_set& e) {
    e.discard_as_unraisable("fluxora: chamada do host");
  } catch (const std::exception& e) {  // a result of the wrong type
    PyErr_SetString(PyExc_TypeError, e.what());
    PyErr_WriteUnraisable(threadCallbacks());
  }
  return fallback;
}

void setHostCallbacks(py::object messageBox, py::object setPointer,
                      py::object discardPendingInput) {
  const py::handle local(threadCallbacks());
  local.attr("messageBox") = messageBox;
  local.attr("setPointer") = setPointer;
  local.attr("discardPendingInput") = discardPendingInput;
  HostCallbacks cb;
  if (!messageBox.is_none())
    cb.messageBox = [](const std::string& prompt, int buttons, const std::string& title) {
      return callBack("messageBox", 1, prompt, buttons, title);
    };
  if (!setPointer.is_none())
    cb.setPointer = [](int pointer) { callBack("setPointer", Ignored{}, pointer); };
  if (!discardPendingInput.is_none())
    cb.discardPendingInput = [] { callBack("discardPendingInput", Ignored{}); };
  SetHostCallbacks(std::move(cb));
}

// ---- The facade ----------------------------------------------------------------------------

// A Python Fluxora object closes only the connection it opened: its InicializarFX opened the
// calling thread's connection and nothing has closed or replaced it since. So the garbage
// collector finalising an object on another thread closes nothing of that thread, and a
// temporary Fluxora() releases nothing of the thread's. Each object is numbered, and each thread
// knows the number of the object that opened its connection. The C++ objects behind them are
// kept for reuse rather than destroyed, since destroying one closes the thread's connection.
struct Fachada {
  Fluxora fx;  // first: the object the binding hands out
  uint64_t numero = 0;
};

uint64_t& openerOfThreadConnection() {
  thread_local uint64_t numero = 0;
  return numero;
}

Fachada& fachadaOf(Fluxora& fx) {
  return *reinterpret_cast<Fachada*>(&fx);
}

// Closes the calling thread's connection when `fx` opened it.
void closeIfOpener(Fluxora& fx) {
  if (openerOfThreadConnection() != fachadaOf(fx).numero) return;
  openerOfThreadConnection() = 0;
  Fluxora{};  // releasing a facade closes the thread's database
}

// The reserve of C++ objects and the numbering; both under the interpreter lock.
std::vector<Fachada*>& reserve() {
  static std::vector<Fachada*>* const r = new std::vector<Fachada*>;
  return *r;
}

struct ReturnToReserve {
  void operator()(Fluxora* fx) const {
    closeIfOpener(*fx);
    reserve().push_back(&fachadaOf(*fx));
  }
};
using FachadaPtr = std::unique_ptr<Fluxora, ReturnToReserve>;

FachadaPtr newFachada() {
  static uint64_t numbered = 0;
  Fachada* f;
  if (reserve().empty()) {
    f = new Fachada;
  } else {
    f = reserve().back();
    reserve().pop_back();
  }
  f->numero = ++numbered;
  return FachadaPtr(&f->fx);
}

void inicializar(Fluxora& fx, const std::string& caminho, const std::string& login,
                 const std::string& senha, const std::optional<std::string>& senhaDoBanco) {
  OpcoesDeConexao opcoes;
  opcoes.SenhaBancoDeDados = senhaDoBanco;
  fx.InicializarFX(caminho, login, senha, opcoes);
  // A failure left the thread without a database (or, refused from inside a callback, did not
  // touch it): the number of the last opener then names no connection, or still its own.
  openerOfThreadConnection() = fachadaOf(fx).numero;
}

// ---- Results -------------------------------------------------------------------------------

std::string describe(const CLancamento& e) {
  return "CLancamento(Id=" + std::to_string(e.Id()) + ", DataId='" + e.DataId() +
         "', Valor=" + e.Valor().toString() + ", Historico='" + e.Historico() + "', Realizado='" +
         e.Realizado() + "')";
}

py::tuple tupleOf(const std::vector<Variant>& row) {
  py::tuple t(row.size());
  for (size_t i = 0; i < row.size(); ++i) t[i] = py::cast(row[i]);
  return t;
}

py::list rowsOf(const Recordset& rs) {
  py::list rows;
  for (const auto& row : rs.Rows()) rows.append(tupleOf(row));
  return rows;
}

// The rows of a read as fluxora.Linha objects, one attribute per column.
py::list rowObjects(const Recordset& rs) {
  const py::handle type(rowType());
  std::vector<py::str> names(rs.FieldNames().begin(), rs.FieldNames().end());
  py::list rows;
  for (const auto& row : rs.Rows()) {
    py::dict attributes;
    for (size_t i = 0; i < row.size(); ++i) attributes[names[i]] = py::cast(row[i]);
    rows.append(type(**attributes));
  }
  return rows;
}

// Runs a read of the library without the interpreter lock, then makes its rows Python objects.
template <class F>
py::list read(F&& body) {
  Recordset rs;
  {
    Operation operation;
    py::gil_scoped_release unlocked;
    rs = body();
  }
  return rowObjects(rs);
}

// The cursor's next row as a tuple; StopIteration past the last.
py::tuple nextRow(Cursor& c) {
  bool row;
  {
    py::gil_scoped_release unlocked;
    row = c.Proximo();
  }
  if (!row) throw py::stop_iteration();
  std::vector<Variant> values;
  values.reserve(static_cast<size_t>(c.FieldCount()));
  for (int i = 0; i < c.FieldCount(); ++i) values.push_back(c.Field(i));
  return tupleOf(values);
}

// The columns of a Recordset or a Cursor and the current row's values.
template <class Rows>
void defineColumns(py::class_<Rows>& c) {
  c.def_property_readonly("FieldCount", &Rows::FieldCount, "The number of columns.")
      .def("FieldName", &Rows::FieldName, py::arg("i"),
           "The name of column i (from 0); FluxoraError 3265 when there is none.")
      .def_property_readonly("FieldNames", &Rows::FieldNames, "The columns' names, in order.")
      .def(
          "Field", [](const Rows& r, const std::string& name) { return r.Field(name); },
          py::arg("name"),
          "The current row's value of the named column (without regard to case); FluxoraError "
          "3265 for an unknown column, 3021 without a current row.")
      .def(
          "Field", [](const Rows& r, int index) { return r.Field(index); }, py::arg("index"),
          "The current row's value of column index (from 0).");
}

// The filter of the filtered reads from their keyword arguments (None lets every row through).
FiltroDeLeitura filtroDe(const std::optional<std::string>& conta,
                         const std::optional<std::string>& tipo,
                         const std::optional<std::string>& centro, int32_t parceiro,
                         const std::optional<std::string>& situacao,
                         const std::optional<std::string>& texto, DateTime hoje) {
  FiltroDeLeitura f;
  f.conta = conta.value_or("");
  f.tipo = tipo.value_or("");
  f.centro = centro.value_or("");
  f.parceiro = parceiro;
  f.situacao = situacao.value_or("");
  f.texto = texto.value_or("");
  f.hoje = hoje;
  return f;
}

}  // namespace

// The keyword arguments of a FiltroDeLeitura.
#define FLUXORA_FILTRO_ARGS                                                                    \
  py::arg("conta") = py::none(), py::arg("tipo") = py::none(), py::arg("centro") = py::none(), \
  py::arg("parceiro") = 0, py::arg("situacao") = py::none(), py::arg("texto") = py::none(),    \
  py::arg("hoje") = py::none()

// A property of a value class: read through its getter, written through its checked setter.
#define FLUXORA_PROPRIEDADE(Classe, Campo)                                             \
  def_property(                                                                        \
      #Campo, [](const Classe& o) { return o.Campo(); },                               \
      [](Classe& o, std::decay_t<decltype(std::declval<const Classe&>().Campo())> v) { \
        o.Campo(v);                                                                    \
      })

PYBIND11_MODULE(_fluxora, m) {
  requireDateTimeApi();
  m.attr("__version__") = Versao();

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const FluxoraError& e) {
      raisePython(e);
    }
  });

  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"FX_ERRO_LOGIN", FX_ERRO_LOGIN},
           {"FX_ERRO_LANCAMENTO", FX_ERRO_LANCAMENTO},
           {"FX_ERRO_EXCLUSAO", FX_ERRO_EXCLUSAO},
           {"FX_ERRO_BAIXA", FX_ERRO_BAIXA},
           {"FX_ERRO_VALIDACAO_LANCAMENTO", FX_ERRO_VALIDACAO_LANCAMENTO},
           {"FX_ERRO_VALIDACAO_TRANSFERENCIA", FX_ERRO_VALIDACAO_TRANSFERENCIA},
           {"FX_ERRO_NAO_INICIALIZADO", FX_ERRO_NAO_INICIALIZADO},
           {"FX_ERRO_CARREGAR_LANCAMENTO", FX_ERRO_CARREGAR_LANCAMENTO},
           {"FX_ERRO_TRANSFERENCIA", FX_ERRO_TRANSFERENCIA},
           {"FX_ERRO_JA_BAIXADO", FX_ERRO_JA_BAIXADO},
           {"FX_ERRO_ESTORNO", FX_ERRO_ESTORNO},
           {"BAIXA_TOTAL", BAIXA_TOTAL},
           {"BAIXA_PARCIAL", BAIXA_PARCIAL},
           {"BAIXA_NAO_REALIZADO", BAIXA_NAO_REALIZADO},
           {"dbOpenTable", dbOpenTable},
           {"dbOpenDynaset", dbOpenDynaset},
           {"dbOpenSnapshot", dbOpenSnapshot},
           {"dbOpenForwardOnly", dbOpenForwardOnly},
           {"dbOpenDynamic", dbOpenDynamic},
           {"kPointerDefault", kPointerDefault},
           {"kPointerHourglass", kPointerHourglass},
           {"vbOKOnly", vbOKOnly},
           {"CLASSE_VALIDACAO", static_cast<int32_t>(ClasseDeErro::Validacao)},
           {"CLASSE_NAO_ENCONTRADO", static_cast<int32_t>(ClasseDeErro::NaoEncontrado)},
           {"CLASSE_CONCORRENCIA", static_cast<int32_t>(ClasseDeErro::Concorrencia)},
           {"CLASSE_MOTOR", static_cast<int32_t>(ClasseDeErro::Motor)},
           {"CLASSE_CONEXAO", static_cast<int32_t>(ClasseDeErro::Conexao)},
           {"CLASSE_PERMISSAO", static_cast<int32_t>(ClasseDeErro::Permissao)},
       })
    m.attr(name) = value;

  m.def("SetHostCallbacks", &setHostCallbacks, py::arg("messageBox") = py::none(),
        py::arg("setPointer") = py::none(), py::arg("discardPendingInput") = py::none(),
        "Installs the desktop's callbacks for the calling thread: messageBox(prompt, buttons, "
        "title) -> button pressed, setPointer(pointer), discardPendingInput(). None leaves one "
        "out; no arguments removes them. An operation called from inside one is refused.");
  // The main thread's callbacks go before the interpreter does.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { SetHostCallbacks({}); }));

  auto recordset =
      py::class_<Recordset>(m, "Recordset", "Every row of a query, read when it was opened.");
  defineColumns(recordset);
  recordset.def_property_readonly("RecordCount", &Recordset::RecordCount, "The number of rows.")
      .def_property_readonly("EOF_", &Recordset::EOF_, "True past the last row.")
      .def_property_readonly("BOF", &Recordset::BOF, "True when there is no row.")
      .def("MoveFirst", &Recordset::MoveFirst, "Moves to the first row.")
      .def("MoveLast", &Recordset::MoveLast, "Moves to the last row.")
      .def("MoveNext", &Recordset::MoveNext, "Moves to the next row; past the last EOF_ is True.")
      .def_property_readonly("Rows", &rowsOf, "Every row, as tuples in the columns' order.")
      .def("Close", &Recordset::Close, "Closes the set; quiet when it is closed already.")
      .def("__len__", &Recordset::RecordCount)
      .def("__iter__", [](const Recordset& rs) { return py::iter(rowsOf(rs)); });

  auto cursor =
      py::class_<Cursor>(m, "Cursor",
                         "The rows of a query read one at a time (Fluxora.AbrirCursorFX): iterate "
                         "it for tuples in the columns' order; only the current row is held. It "
                         "belongs to the thread that opened it.");
  defineColumns(cursor);
  cursor.def("__iter__", [](py::object self) { return self; })
      .def("__next__", &nextRow)
      .def(
          "Proximo",
          [](Cursor& c) {
            py::gil_scoped_release unlocked;
            return c.Proximo();
          },
          "Moves to the next row (the first at the first call); False past the last.")
      .def("Close", &Cursor::Close, "Ends the cursor before its last row.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Cursor& c, py::args) {
        c.Close();
        return false;
      });

  py::class_<CLancamento>(m, "CLancamento",
                          "An entry: its data and running balances, never tied to a row.")
      .def(py::init<>())
      .FLUXORA_PROPRIEDADE(CLancamento, Id)
      .FLUXORA_PROPRIEDADE(CLancamento, CodConta)
      .FLUXORA_PROPRIEDADE(CLancamento, CodRecDesp)
      .FLUXORA_PROPRIEDADE(CLancamento, Valor)
      .FLUXORA_PROPRIEDADE(CLancamento, DataId)
      .FLUXORA_PROPRIEDADE(CLancamento, Data)
      .FLUXORA_PROPRIEDADE(CLancamento, Documento)
      .FLUXORA_PROPRIEDADE(CLancamento, Historico)
      .FLUXORA_PROPRIEDADE(CLancamento, Estorno)
      .FLUXORA_PROPRIEDADE(CLancamento, Estornado)
      .FLUXORA_PROPRIEDADE(CLancamento, IdUsuario)
      .FLUXORA_PROPRIEDADE(CLancamento, Transferencia)
      .FLUXORA_PROPRIEDADE(CLancamento, Realizado)
      .FLUXORA_PROPRIEDADE(CLancamento, IdConcorrencia)
      .FLUXORA_PROPRIEDADE(CLancamento, CodCentroCusto)
      .FLUXORA_PROPRIEDADE(CLancamento, IdParceiroComl)
      .FLUXORA_PROPRIEDADE(CLancamento, SaldoConta)
      .FLUXORA_PROPRIEDADE(CLancamento, SaldoRecDesp)
      .FLUXORA_PROPRIEDADE(CLancamento, SaldoCentroCusto)
      .FLUXORA_PROPRIEDADE(CLancamento, SaldoParceiroComl)
      .FLUXORA_PROPRIEDADE(CLancamento, SaldoGlobal)
      .FLUXORA_PROPRIEDADE(CLancamento, DataReferencia)
      .FLUXORA_PROPRIEDADE(CLancamento, DataVencimento)
      .FLUXORA_PROPRIEDADE(CLancamento, ValorPago)
      .def("Validar", &CLancamento::Validar,
           "Checks that the entry is complete for posting; raises at the first missing value.")
      .def("CarregarDeRegistro", &CLancamento::CarregarDeRegistro, py::arg("rs"),
           "Fills the entry from the current row of rs (a query of every column of "
           "Lancamentos), without the checks of the writes.")
      .def("Copiar", &CLancamento::Copiar, "An independent copy made through the property writes.")
      .def("__repr__", &describe);

  py::class_<CTransferencia>(m, "CTransferencia",
                             "A request to move money from one capital account to another.")
      .def(py::init<>())
      .FLUXORA_PROPRIEDADE(CTransferencia, CodContaOrigem)
      .FLUXORA_PROPRIEDADE(CTransferencia, CodContaDestino)
      .FLUXORA_PROPRIEDADE(CTransferencia, Valor)
      .FLUXORA_PROPRIEDADE(CTransferencia, DataDaTransferencia)
      .FLUXORA_PROPRIEDADE(CTransferencia, HistoricoSaida)
      .FLUXORA_PROPRIEDADE(CTransferencia, HistoricoEntrada)
      .FLUXORA_PROPRIEDADE(CTransferencia, DocumentoSaida)
      .FLUXORA_PROPRIEDADE(CTransferencia, DocumentoEntrada);

  py::class_<CBaixa>(m, "CBaixa", "A request to settle one entry.")
      .def(py::init<>())
      .FLUXORA_PROPRIEDADE(CBaixa, TipoBaixa)
      .FLUXORA_PROPRIEDADE(CBaixa, DataRealizacao)
      .FLUXORA_PROPRIEDADE(CBaixa, ValorBaixado)
      .FLUXORA_PROPRIEDADE(CBaixa, IdLancamento)
      .FLUXORA_PROPRIEDADE(CBaixa, IdConcorrencia);

  const OperationGuard operation;
  py::class_<Fluxora, FachadaPtr>(
      m, "Fluxora",
      "The facade. The connection belongs to the calling thread and is shared by its Fluxora "
      "objects; an object closes it when it is released or leaves a with block, if it opened it "
      "(with InicializarFX) and nothing has closed it since.")
      .def(py::init(&newFachada))
      .def("__enter__", [](py::object self) { return self; })
      .def(
          "__exit__",
          [](Fluxora& fx, py::args) {
            closeIfOpener(fx);
            return false;
          },
          "Closes the connection this object opened, if it is still open.")
      .def("InicializarFX", &inicializar, py::arg("CaminhoBancoDeDados"), py::arg("IdUsuario"),
           py::arg("SenhaUsuario"), py::arg("SenhaBancoDeDados") = py::none(), operation,
           "Opens the database (a file, or a postgresql:// URI) and logs the user in. "
           "SenhaBancoDeDados, when given, is the database password in place of the setting "
           "(FLUXORA_DB_PASSWORD); it is never logged nor kept. On failure the thread is left "
           "without a database.")
      .def("AbrirRecordsetFX", &Fluxora::AbrirRecordsetFX, py::arg("SQL"),
           py::arg("Tipo") = static_cast<int32_t>(dbOpenSnapshot), operation,
           "Runs the host's own query read-only and returns every row (a Recordset). A "
           "statement that would write is refused without running.")
      .def("AbrirCursorFX", &Fluxora::AbrirCursorFX, py::arg("SQL"), operation,
           "Opens the host's own query, refused as AbrirRecordsetFX refuses it, for reading its "
           "rows one at a time: iterate the Cursor; memory stays flat however many rows.")
      .def("FazerLancamentoFX", &Fluxora::FazerLancamentoFX, py::arg("DataPrevisao"),
           py::arg("DataReferencia"), py::arg("Valor"), py::arg("Historico"), py::arg("CodConta"),
           py::arg("CodRecDesp"), py::arg("CodCentroDeCusto") = "", py::arg("IdParceiroComl") = 0,
           py::arg("Documento") = "", operation,
           "Posts a forecast entry and returns it (a CLancamento) with its Id, key and running "
           "balances. On any failure nothing of the posting remains.")
      .def("ExcluirLancamentoFX", &Fluxora::ExcluirLancamentoFX, py::arg("IdLancamento"),
           py::arg("IdConcorrencia"), operation,
           "Deletes the entry in the version the host saw (both halves of a transfer).")
      .def(
          "BaixarLancamentoFX",
          [](Fluxora& fx, CBaixa& Baixa) { return CLancamento(*fx.BaixarLancamentoFX(Baixa)); },
          py::arg("Baixa"), operation,
          "Settles the entry the request names; returns the entry as its row now stands.")
      .def("FazerTransferenciaFX", &Fluxora::FazerTransferenciaFX, py::arg("Transferencia"),
           operation, "Posts both halves of a transfer; returns them, outgoing first.")
      .def("EstornarLancamentoFX", &Fluxora::EstornarLancamentoFX, py::arg("HistoricoDoEstorno"),
           py::arg("IdLancamento"), py::arg("IdConcorrencia"), operation,
           "Reverses the entry (both halves of a transfer) by counter-entries.");

  // The reads: lists of fluxora.Linha whose attributes are the columns the C++ interface names.
  py::reinterpret_borrow<py::class_<Fluxora, FachadaPtr>>(m.attr("Fluxora"))
      .def(
          "Saldos",
          [](Fluxora& fx, DateTime data, const std::string& dimensao, int32_t nivel,
             const std::optional<std::string>& conta, const std::optional<std::string>& tipo,
             const std::optional<std::string>& centro, int32_t parceiro,
             const std::optional<std::string>& situacao, const std::optional<std::string>& texto,
             DateTime hoje) {
            const FiltroDeLeitura f =
                filtroDe(conta, tipo, centro, parceiro, situacao, texto, hoje);
            return read([&] { return fx.Saldos(data, dimensao, nivel, f); });
          },
          py::arg("data"), py::arg("dimensao") = "conta", py::arg("nivel") = 0, FLUXORA_FILTRO_ARGS,
          "The balance tree of a dimension at the end of a day: codigo, nome, nivel, situacao, "
          "saldo_proprio, saldo; with a filter, counting only the rows it lets through.")
      .def(
          "Previsao",
          [](Fluxora& fx, DateTime de, DateTime ate, const std::string& por,
             const std::string& dimensao, const std::optional<std::string>& codigo, DateTime hoje,
             bool realizado) {
            return read([&] {
              return fx.Previsao(de, ate, por, dimensao, codigo.value_or(""), hoje, realizado);
            });
          },
          py::arg("de"), py::arg("ate"), py::arg("por") = "mes", py::arg("dimensao") = "global",
          py::arg("codigo") = py::none(), py::arg("hoje") = py::none(),
          py::arg("realizado") = false,
          "The cash-flow forecast by dia, semana or mes: inicio, fim, saldo_inicial, entradas, "
          "saidas, saldo_final, the realised, forecast and overdue parts, estornos, "
          "transferencias; with realizado, only what is settled as realised.")
      .def(
          "Razao",
          [](Fluxora& fx, const std::string& dimensao, const std::optional<std::string>& codigo,
             DateTime de, DateTime ate, const std::optional<std::string>& conta,
             const std::optional<std::string>& tipo, const std::optional<std::string>& centro,
             int32_t parceiro, const std::optional<std::string>& situacao,
             const std::optional<std::string>& texto, DateTime hoje, const std::string& ordem,
             int32_t nivel) {
            const FiltroDeLeitura f =
                filtroDe(conta, tipo, centro, parceiro, situacao, texto, hoje);
            return read(
                [&] { return fx.Razao(dimensao, codigo.value_or(""), de, ate, f, ordem, nivel); });
          },
          py::arg("dimensao"), py::arg("codigo"), py::arg("de") = py::none(),
          py::arg("ate") = py::none(), FLUXORA_FILTRO_ARGS, py::arg("ordem") = "data",
          py::arg("nivel") = 0,
          "The register of a code with its sub-codes, the balance before the period first: data, "
          "id, conta, tipo, historico, valor, saldo, situacao and the entry's other columns; with "
          "a filter, only the rows it lets through, with their own running balance.")
      .def(
          "Transferencias",
          [](Fluxora& fx, DateTime de, DateTime ate) {
            return read([&] { return fx.Transferencias(de, ate); });
          },
          py::arg("de") = py::none(), py::arg("ate") = py::none(),
          "The transfers between the company's accounts, both halves of each: data, id_saida, "
          "conta_origem, id_entrada, conta_destino, valor, their histories, documents and states.")
      .def(
          "Mestres",
          [](Fluxora& fx, const std::string& tabela) {
            return read([&] { return fx.Mestres(tabela); });
          },
          py::arg("tabela"),
          "The rows of a master table (conta, tipo, centro, parceiro, usuario) with their state.");
  definirConciliacao(m);
}
