// fluxora._fluxora: the C++ interface for Python, with the same class, method and parameter
// names. Amounts cross as decimal.Decimal, dates as datetime.date or datetime.datetime, every
// failure of the library as fluxora.FluxoraError (numero, descricao, origem).
// The module's conversions first: they include Python.h, which goes before any other header.
#include <memory>
#include <string>
#include <utility>

#include "conciliacao_module.h"
#include "conversoes.h"
#include "fluxora/fluxora.h"
#include "fluxora/fluxora_c.h"

namespace py = pybind11;
using namespace fluxora;
using namespace fluxora::python;

namespace {

PyObject* errorType() {
  static PyObject* const type = pythonType("fluxora", "FluxoraError");
  return type;
}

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

}  // namespace

// A property of a value class: read through its getter, written through its checked setter.
#define FLUXORA_PROPRIEDADE(Classe, Campo)                                             \
  def_property(                                                                        \
      #Campo, [](const Classe& o) { return o.Campo(); },                               \
      [](Classe& o, std::decay_t<decltype(std::declval<const Classe&>().Campo())> v) { \
        o.Campo(v);                                                                    \
      })

PYBIND11_MODULE(_fluxora, m) {
  requireDateTimeApi();
  m.attr("__version__") = fluxora_versao();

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
  definirConciliacao(m);
}
