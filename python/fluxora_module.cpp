// fluxora._fluxora: the C++ interface for Python, with the same class, method and parameter
// names. Amounts cross as decimal.Decimal, dates as datetime.date or datetime.datetime, every
// failure of the library as fluxora.FluxoraError (numero, descricao, origem).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

// The CPython datetime API, after pybind11 (which includes Python.h first).
#include <datetime.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fluxora/fluxora.h"

namespace py = pybind11;
using namespace fluxora;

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
PyObject* errorType() {
  static PyObject* const type = pythonType("fluxora", "FluxoraError");
  return type;
}
PyObject* rowType() {
  static PyObject* const type = pythonType("fluxora", "Linha");
  return type;
}

void requireDateTimeApi() {
  if (!PyDateTimeAPI) PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw py::error_already_set();
}

// A Decimal's exact value in plain decimal notation, from its sign, digits and exponent, with
// no trailing zeros after the point; nullopt when it is far outside any amount.
std::optional<std::string> plainDecimal(py::handle decimal) {
  const py::tuple parts = decimal.attr("as_tuple")();
  if (!py::isinstance<py::int_>(parts[2])) return std::nullopt;  // NaN, infinity
  const long exponent = parts[2].cast<long>();
  std::string digits;
  for (py::handle d : py::tuple(parts[1])) digits += static_cast<char>('0' + d.cast<int>());
  if (digits.size() > 40 || exponent > 20 || exponent < -40) return std::nullopt;
  if (exponent >= 0) {
    digits.append(static_cast<size_t>(exponent), '0');
  } else {
    const size_t decimals = static_cast<size_t>(-exponent);
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (parts[0].cast<int>() ? "-" : "") + digits;
}

}  // namespace

namespace pybind11::detail {

// Amounts: decimal.Decimal (or int) in, decimal.Decimal out. A float is refused: it is not exact.
template <>
struct type_caster<Currency> {
  PYBIND11_TYPE_CASTER(Currency, const_name("decimal.Decimal"));

  bool load(handle src, bool) {
    if (PyBool_Check(src.ptr())) return false;
    std::optional<std::string> text;
    if (PyLong_Check(src.ptr())) {
      text = py::str(src).cast<std::string>();
    } else if (PyObject_IsInstance(src.ptr(), decimalType()) == 1) {
      text = plainDecimal(src);
    } else {
      return false;
    }
    std::optional<Currency> c = text ? Currency::parse(*text) : std::nullopt;
    if (!c)
      throw py::value_error("Valor inválido: " + py::repr(src).cast<std::string>() +
                            " (até quatro casas decimais, dentro do limite monetário).");
    value = *c;
    return true;
  }

  static handle cast(Currency c, return_value_policy, handle) {
    return PyObject_CallFunction(decimalType(), "s", c.toString().c_str());
  }
};

// Dates: datetime.date, or datetime.datetime with a time of day (to the second); None is the
// zero date, which stands for no date.
template <>
struct type_caster<DateTime> {
  PYBIND11_TYPE_CASTER(DateTime, const_name("datetime.date"));

  bool load(handle src, bool) {
    requireDateTimeApi();
    if (src.is_none()) {
      value = DateTime();
      return true;
    }
    if (!PyDate_Check(src.ptr())) return false;
    PyObject* o = src.ptr();
    const bool withTime = PyDateTime_Check(o);
    const std::optional<DateTime> d = DateTime::fromCivil(
        PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o),
        withTime ? PyDateTime_DATE_GET_HOUR(o) : 0, withTime ? PyDateTime_DATE_GET_MINUTE(o) : 0,
        withTime ? PyDateTime_DATE_GET_SECOND(o) : 0);
    if (!d)
      throw py::value_error("Data fora do calendário da biblioteca (anos 100 a 9999): " +
                            py::repr(src).cast<std::string>() + ".");
    value = *d;
    return true;
  }

  static handle cast(DateTime d, return_value_policy, handle) {
    requireDateTimeApi();
    if (d.isZero()) return py::none().release();
    const CivilDate c = d.civil();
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
      value = Variant(src.cast<int64_t>());
    } else if (PyFloat_Check(o)) {
      value = Variant(src.cast<double>());
    } else if (PyUnicode_Check(o)) {
      value = Variant(src.cast<std::string>());
    } else {
      make_caster<Currency> c;
      if (!c.load(src, convert)) return false;
      value = Variant(cast_op<Currency>(c));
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
        return py::str(v.asText()).release();
      default:
        return py::none().release();
    }
  }
};

}  // namespace pybind11::detail

namespace {

// A Python callable kept by the library's host callbacks, which may be called, copied and
// released on threads that do not hold the interpreter lock.
class Callback {
 public:
  explicit Callback(py::object f)
      : f_(new py::object(std::move(f)), [](py::object* p) {
          py::gil_scoped_acquire gil;
          delete p;
        }) {}

  // What a call whose result is not used returns.
  struct Ignored {};

  // Calls it with the lock held and returns its result as an R; a Python exception is reported
  // as unraisable and `fallback` returned, since nothing of the host's desktop may fail an
  // operation of the library.
  template <class R, class... Args>
  R call(R fallback, const Args&... args) const {
    py::gil_scoped_acquire gil;
    try {
      py::object r = (*f_)(args...);
      if constexpr (std::is_same_v<R, Ignored>) {
        return fallback;
      } else {
        return r.cast<R>();
      }
    } catch (py::error_already_set& e) {
      e.discard_as_unraisable("fluxora: chamada do host");
    } catch (const std::exception& e) {  // a result of the wrong type
      PyErr_SetString(PyExc_TypeError, e.what());
      PyErr_WriteUnraisable(f_->ptr());
    }
    return fallback;
  }

 private:
  std::shared_ptr<py::object> f_;
};

void setHostCallbacks(py::object messageBox, py::object setPointer,
                      py::object discardPendingInput) {
  HostCallbacks cb;
  if (!messageBox.is_none())
    cb.messageBox = [f = Callback(messageBox)](const std::string& prompt, int buttons,
                                               const std::string& title) {
      return f.call(1, prompt, buttons, title);
    };
  if (!setPointer.is_none())
    cb.setPointer = [f = Callback(setPointer)](int pointer) {
      f.call(Callback::Ignored{}, pointer);
    };
  if (!discardPendingInput.is_none())
    cb.discardPendingInput = [f = Callback(discardPendingInput)] { f.call(Callback::Ignored{}); };
  SetHostCallbacks(std::move(cb));
}

std::string describe(const CLancamento& e) {
  return "CLancamento(Id=" + std::to_string(e.Id()) + ", DataId='" + e.DataId() +
         "', Valor=" + e.Valor().toString() + ", Historico='" + e.Historico() + "', Realizado='" +
         e.Realizado() + "')";
}

py::list rowsOf(const Recordset& rs) {
  py::list rows;
  for (const auto& row : rs.Rows()) {
    py::tuple t(row.size());
    for (size_t i = 0; i < row.size(); ++i) t[i] = py::cast(row[i]);
    rows.append(std::move(t));
  }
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
    py::gil_scoped_release unlocked;
    rs = body();
  }
  return rowObjects(rs);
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
      const py::object error =
          py::reinterpret_borrow<py::object>(errorType())(e.numero(), e.descricao(), e.origem());
      PyErr_SetObject(errorType(), error.ptr());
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
       })
    m.attr(name) = value;

  m.def("SetHostCallbacks", &setHostCallbacks, py::arg("messageBox") = py::none(),
        py::arg("setPointer") = py::none(), py::arg("discardPendingInput") = py::none(),
        "Installs the desktop's callbacks for the calling thread: messageBox(prompt, buttons, "
        "title) -> button pressed, setPointer(pointer), discardPendingInput(). None leaves one "
        "out.");
  // The main thread's callbacks go before the interpreter does: they hold Python objects.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { SetHostCallbacks({}); }));

  py::class_<Recordset>(m, "Recordset", "Every row of a query, read when it was opened.")
      .def_property_readonly("RecordCount", &Recordset::RecordCount)
      .def_property_readonly("EOF_", &Recordset::EOF_)
      .def_property_readonly("BOF", &Recordset::BOF)
      .def("MoveFirst", &Recordset::MoveFirst)
      .def("MoveLast", &Recordset::MoveLast)
      .def("MoveNext", &Recordset::MoveNext)
      .def_property_readonly("FieldCount", &Recordset::FieldCount)
      .def("FieldName", &Recordset::FieldName, py::arg("i"))
      .def_property_readonly("FieldNames", &Recordset::FieldNames)
      .def(
          "Field", [](const Recordset& rs, const std::string& name) { return rs.Field(name); },
          py::arg("name"), "The current row's value of the named column.")
      .def(
          "Field", [](const Recordset& rs, int index) { return rs.Field(index); }, py::arg("index"))
      .def_property_readonly("Rows", &rowsOf, "Every row, as tuples in the columns' order.")
      .def("Close", &Recordset::Close)
      .def("__len__", &Recordset::RecordCount)
      .def("__iter__", [](const Recordset& rs) { return py::iter(rowsOf(rs)); });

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
      .def("Validar", &CLancamento::Validar)
      .def("CarregarDeRegistro", &CLancamento::CarregarDeRegistro, py::arg("rs"))
      .def("Copiar", &CLancamento::Copiar)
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

  // The operations run without the interpreter lock: other Python threads go on meanwhile.
  const py::call_guard<py::gil_scoped_release> unlocked;
  py::class_<Fluxora>(m, "Fluxora",
                      "The facade. The connection belongs to the calling thread; releasing any "
                      "Fluxora object of the thread closes it.")
      .def(py::init<>())
      .def("InicializarFX", &Fluxora::InicializarFX, py::arg("CaminhoBancoDeDados"),
           py::arg("IdUsuario"), py::arg("SenhaUsuario"), unlocked)
      .def("AbrirRecordsetFX", &Fluxora::AbrirRecordsetFX, py::arg("SQL"),
           py::arg("Tipo") = static_cast<int32_t>(dbOpenSnapshot), unlocked)
      .def("FazerLancamentoFX", &Fluxora::FazerLancamentoFX, py::arg("DataPrevisao"),
           py::arg("DataReferencia"), py::arg("Valor"), py::arg("Historico"), py::arg("CodConta"),
           py::arg("CodRecDesp"), py::arg("CodCentroDeCusto") = "", py::arg("IdParceiroComl") = 0,
           py::arg("Documento") = "", unlocked)
      .def("ExcluirLancamentoFX", &Fluxora::ExcluirLancamentoFX, py::arg("IdLancamento"),
           py::arg("IdConcorrencia"), unlocked)
      .def(
          "BaixarLancamentoFX",
          [](Fluxora& fx, CBaixa& Baixa) { return CLancamento(*fx.BaixarLancamentoFX(Baixa)); },
          py::arg("Baixa"), unlocked)
      .def("FazerTransferenciaFX", &Fluxora::FazerTransferenciaFX, py::arg("Transferencia"),
           unlocked)
      .def("EstornarLancamentoFX", &Fluxora::EstornarLancamentoFX, py::arg("HistoricoDoEstorno"),
           py::arg("IdLancamento"), py::arg("IdConcorrencia"), unlocked);

  // The reads: lists of fluxora.Linha whose attributes are the columns the C++ interface names.
  py::reinterpret_borrow<py::class_<Fluxora>>(m.attr("Fluxora"))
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
}
