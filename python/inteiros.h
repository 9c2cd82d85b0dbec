// The integers of the Python interface as every source file of the module sees them: pybind11's
// caster of a type must be one and the same in all of them, or the linker keeps either.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace fluxora::python {

inline std::string reprOf(pybind11::handle h) {
  return pybind11::repr(h).cast<std::string>();
}

[[noreturn]] inline void wrongType(pybind11::handle src, const char* expected) {
  throw pybind11::type_error("Tipo inválido: esperava " + std::string(expected) + ", recebeu " +
                             std::string(Py_TYPE(src.ptr())->tp_name) + " (" + reprOf(src) + ").");
}

// A Python integer (or an object with __index__) in [lo, hi]; OverflowError outside (pybind11
// raises std::overflow_error as OverflowError).
inline int64_t integerIn(pybind11::handle src, int64_t lo, int64_t hi) {
  const auto n = pybind11::reinterpret_steal<pybind11::object>(PyNumber_Index(src.ptr()));
  if (!n) throw pybind11::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw pybind11::error_already_set();
  if (overflow != 0 || v < lo || v > hi)
    throw std::overflow_error("Número fora do limite (" + std::to_string(lo) + " a " +
                              std::to_string(hi) + "): " + reprOf(src) + ".");
  return v;
}

}  // namespace fluxora::python

namespace pybind11::detail {

// The 32-bit and 8-bit integers of the interface: an int (or an object with __index__) in range;
// OverflowError out of range, TypeError for a float; other types are left to the other
// overloads.
template <class T>
struct IntegerCaster {
  PYBIND11_TYPE_CASTER(T, const_name("int"));

  bool load(handle src, bool convert) {
    if (PyFloat_Check(src.ptr())) fluxora::python::wrongType(src, "um número inteiro");
    if (!PyLong_Check(src.ptr()) && !(convert && PyIndex_Check(src.ptr()))) return false;
    value = static_cast<T>(fluxora::python::integerIn(src, std::numeric_limits<T>::min(),
                                                      std::numeric_limits<T>::max()));
    return true;
  }

  static handle cast(T v, return_value_policy, handle) {
    return PyLong_FromLongLong(static_cast<long long>(v));
  }
};
template <>
struct type_caster<int32_t> : IntegerCaster<int32_t> {};
template <>
struct type_caster<uint8_t> : IntegerCaster<uint8_t> {};

}  // namespace pybind11::detail
