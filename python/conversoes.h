// The values of the C++ interface as Python sees them, for every binding file of the module:
// amounts as decimal.Decimal, dates as datetime.date or datetime.datetime, optional values as
// None or the held value's own type.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

// The CPython datetime API, after pybind11 (which includes Python.h first).
#include <datetime.h>

#include <optional>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/variant.h"

namespace py = pybind11;

namespace fluxora::python {

// Python objects the module holds for as long as the process lives: never released, since
// their owners may already be gone when the process ends.
inline PyObject* pythonType(const char* module, const char* name) {
  return py::object(py::module_::import(module).attr(name)).release().ptr();
}
inline PyObject* decimalType() {
  static PyObject* const type = pythonType("decimal", "Decimal");
  return type;
}

inline void requireDateTimeApi() {
  if (!PyDateTimeAPI) PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw py::error_already_set();
}

// A Decimal's exact value in plain decimal notation, from its sign, digits and exponent, with
// no trailing zeros after the point; nullopt when it is far outside any amount.
inline std::optional<std::string> plainDecimal(py::handle decimal) {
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

}  // namespace fluxora::python

namespace pybind11::detail {

using fluxora::CivilDate;
using fluxora::Currency;
using fluxora::DateTime;
using fluxora::Variant;
using fluxora::python::decimalType;
using fluxora::python::plainDecimal;
using fluxora::python::requireDateTimeApi;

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
