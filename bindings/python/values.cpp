#include "bindings/python/values.hpp"

#include <pybind11/stl.h>

#include <cmath>
#include <limits>

#include "bindings/python/errors.hpp"

namespace mxr::python {

namespace {

// A Python int as a host integer: -2^63 to 2^64 - 1 (the pattern of an unsigned value
// above 2^63 - 1 as well), as the command line's syntax takes it.
int64_t host_integer(const py::handle& v, const std::string& param) {
  if (py::isinstance<py::bool_>(v) || !py::isinstance<py::int_>(v))
    throw ArgumentError(param, "expected an int, not " + std::string(py::str(py::type::of(v).attr("__name__"))));
  const auto n = py::reinterpret_borrow<py::int_>(v);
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
      if (py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v)) {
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
      if (py::isinstance<py::bool_>(v) || !(py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v)))
        throw ArgumentError(name, "expected a float, not " + std::string(py::str(py::type::of(v).attr("__name__"))));
      double d = 0;
      try {
        d = v.cast<double>();
      } catch (const py::cast_error&) {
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
                                      std::string(py::str(py::type::of(v).attr("__name__"))));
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
