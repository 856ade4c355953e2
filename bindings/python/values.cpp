#include "bindings/python/values.hpp"

#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>

#include "bindings/python/errors.hpp"

namespace mxr::python {

namespace {

std::string type_name(const py::handle& v) { return py::str(py::type::of(v).attr("__name__")); }

// True and False (Python's or numpy's) are no numbers here, though both convert to one.
bool is_bool(const py::handle& v) {
  if (py::isinstance<py::bool_>(v)) return true;
  PyObject* numpy = PyImport_GetModule(py::str("numpy").ptr());  // only if the user has it
  if (numpy == nullptr) {
    PyErr_Clear();
    return false;
  }
  const auto module = py::reinterpret_steal<py::object>(numpy);
  return py::hasattr(module, "bool_") && py::isinstance(v, module.attr("bool_"));
}

// An int, or what stands for one (numpy's integers: whatever has __index__).
std::optional<py::int_> as_int(const py::handle& v) {
  if (is_bool(v) || !PyIndex_Check(v.ptr())) return std::nullopt;
  PyObject* n = PyNumber_Index(v.ptr());
  if (n == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  return py::reinterpret_steal<py::int_>(n);
}

// A Python int as a host integer: -2^63 to 2^64 - 1 (the pattern of an unsigned value
// above 2^63 - 1 as well), as the command line's syntax takes it.
int64_t host_integer(const py::handle& v, const std::string& param) {
  const std::optional<py::int_> given = as_int(v);
  if (!given) throw ArgumentError(param, "expected an int, not " + type_name(v));
  const py::int_& n = *given;
  if (n < py::int_(std::numeric_limits<int64_t>::min()) || n > py::int_(std::numeric_limits<uint64_t>::max()))
    throw ArgumentError(param, py::str(py::handle(n)).cast<std::string>() + " does not fit a 64-bit host integer");
  if (n > py::int_(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(n.cast<uint64_t>());
  return n.cast<int64_t>();
}

std::vector<uint8_t> bytes_of(const py::handle& v) {
  const std::string s = py::isinstance<py::bytearray>(v) ? std::string(py::reinterpret_borrow<py::bytearray>(v))
                                                          : std::string(py::reinterpret_borrow<py::bytes>(v));
  return {s.begin(), s.end()};
}

// A list, a tuple or another sequence of numbers (a numpy array), not a text.
bool is_array(const py::handle& v) {
  return PySequence_Check(v.ptr()) && !py::isinstance<py::str>(v) && !py::isinstance<py::bytes>(v) &&
         !py::isinstance<py::bytearray>(v) && !py::isinstance<py::int_>(v);
}

}  // namespace

Arg to_arg(const py::handle& v, const package::Param& param) {
  const std::string& name = param.name;
  Arg a;
  std::vector<int64_t> ints;
  std::vector<uint8_t> bytes;
  switch (param.kind) {
    case package::Kind::Int:
    case package::Kind::Uint:
    case package::Kind::Uword:
      if (is_array(v)) {
        const auto items = py::reinterpret_borrow<py::sequence>(v);
        if (py::len(items) == 0) throw ArgumentError(name, "an integer array needs at least one element");
        if (py::len(items) > 8192) throw ArgumentError(name, "an integer array has at most 8192 elements");
        for (size_t i = 0; i < py::len(items); ++i)
          ints.push_back(host_integer(items[i], name + "[" + std::to_string(i) + "]"));
        a.given = Arg::Given::List;
      } else {
        ints.push_back(host_integer(v, name));
        a.given = Arg::Given::Int;
      }
      a.value = Value::ints(ints);
      return a;
    case package::Kind::Float: {
      // a float or what stands for one (numpy's floats and integers), not a text or a bool
      const bool number = py::isinstance<py::float_>(v) || PyIndex_Check(v.ptr()) ||
                          (Py_TYPE(v.ptr())->tp_as_number != nullptr && Py_TYPE(v.ptr())->tp_as_number->nb_float != nullptr);
      if (is_bool(v) || !number || py::isinstance<py::str>(v))
        throw ArgumentError(name, "expected a float, not " + type_name(v));
      const double d = PyFloat_AsDouble(v.ptr());
      if (d == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw ArgumentError(name, "does not fit a single-precision float");
      }
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        throw ArgumentError(name, std::string(py::str(v)) + " lies outside the single-precision range");
      a.given = Arg::Given::Float;
      a.value = Value::real(static_cast<float>(d));
      return a;
    }
    case package::Kind::Bytes: {
      if (py::isinstance<py::str>(v)) {
        // UTF-8; bytes a str decoded from with surrogateescape go back as they were
        PyObject* utf8 = PyUnicode_AsEncodedString(v.ptr(), "utf-8", "surrogateescape");
        if (utf8 == nullptr) {
          PyErr_Clear();
          throw ArgumentError(name, "the text cannot be encoded as UTF-8");
        }
        const std::string text = py::reinterpret_steal<py::bytes>(utf8);
        bytes.assign(text.begin(), text.end());
        a.given = Arg::Given::Str;
      } else if (py::isinstance<Counted>(v)) {
        const std::string& data = v.cast<const Counted&>().data;
        bytes.assign(data.begin(), data.end());
        a.given = Arg::Given::Counted;
      } else if (py::isinstance<py::bytes>(v) || py::isinstance<py::bytearray>(v)) {
        bytes = bytes_of(v);
        if (bytes.size() > 65536) throw ArgumentError(name, "a byte area takes at most 65536 bytes (the chip's RAM)");
        a.given = Arg::Given::Bytes;
        a.value = Value::area(std::move(bytes));
        return a;
      } else {
        throw ArgumentError(name, "expected str or mxr.Counted (a counted string) or bytes (a byte area), not " +
                                      type_name(v));
      }
      if (bytes.size() > 255)
        throw ArgumentError(name, "a counted string holds at most 255 bytes, not " + std::to_string(bytes.size()));
      a.value = Value::counted(bytes);
      return a;
    }
  }
  throw ArgumentError(name, "a parameter of an unknown kind");
}

py::object to_python(const Arg& given, const Value& now) {
  switch (given.given) {
    case Arg::Given::Int: return py::int_(now.int_at(0));
    case Arg::Given::List: return py::cast(now.int_values());
    case Arg::Given::Float: return py::float_(now.real_value());
    case Arg::Given::Str: {
      const auto text = now.text();
      PyObject* s = PyUnicode_DecodeUTF8(reinterpret_cast<const char*>(text.data()),
                                         static_cast<Py_ssize_t>(text.size()), "surrogateescape");
      if (s == nullptr) throw py::error_already_set();
      return py::reinterpret_steal<py::str>(s);
    }
    case Arg::Given::Counted: {
      const auto text = now.text();
      return py::cast(Counted{std::string(text.begin(), text.end())});
    }
    case Arg::Given::Bytes: return py::bytes(reinterpret_cast<const char*>(now.bytes.data()), now.bytes.size());
  }
  return py::none();
}

}  // namespace mxr::python
