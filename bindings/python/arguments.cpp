/*
 * Puts a call's positional and keyword values into one slot per parameter, then fills the empty
 * slots from the defaults, so the caller reads its values in declared order. The setting helpers
 * check one such value and convert it to a bool or UTF-8 text. What they refuse is thrown as
 * ArgumentError with the parameter's name.
 */
#include "bindings/python/arguments.hpp"

#include "bindings/python/errors.hpp"

namespace mxr::python {

std::vector<py::object> bind_arguments(const std::string& function, const std::vector<Parameter>& params,
                                       const py::args& args, const py::kwargs& kwargs) {
  // Counting stops at the first keyword-only parameter, so one declared after it cannot be given
  // by position even if it is not marked itself.
  size_t positional = 0;
  while (positional < params.size() && !params[positional].keyword_only) ++positional;
  if (args.size() > positional)
    throw ArgumentError("", function + "() takes " + std::to_string(positional) + " positional values, " +
                                std::to_string(args.size()) + " given");
  // An empty slot means not given. A None that was passed fills its slot and is not replaced by
  // the default.
  std::vector<std::optional<py::object>> given(params.size());
  for (size_t i = 0; i < args.size(); ++i) given[i] = py::reinterpret_borrow<py::object>(args[i]);
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    size_t i = 0;
    while (i < params.size() && name != params[i].name) ++i;
    if (i == params.size()) throw ArgumentError(name, function + "() has no parameter '" + name + "'");
    if (given[i]) throw ArgumentError(name, function + "() got '" + name + "' twice");
    given[i] = py::reinterpret_borrow<py::object>(value);
  }
  std::vector<py::object> values;
  for (size_t i = 0; i < params.size(); ++i) {
    if (!given[i] && !params[i].default_value)
      throw ArgumentError(params[i].name, function + "() needs '" + params[i].name + "'");
    values.push_back(given[i] ? *given[i] : *params[i].default_value);
  }
  return values;
}

bool flag_setting(const std::string& name, const py::handle& v) {
  if (!py::isinstance<py::bool_>(v))
    throw ArgumentError(name, "expected True or False, not " + std::string(py::str(py::type::of(v).attr("__name__"))));
  return v.cast<bool>();
}

std::string text_setting(const std::string& name, const py::handle& v) {
  if (!py::isinstance<py::str>(v))
    throw ArgumentError(name, "expected a str, not " + std::string(py::str(py::type::of(v).attr("__name__"))));
  return text_of(name, v);
}

std::optional<std::string> optional_text(const std::string& name, const py::handle& v) {
  if (v.is_none()) return std::nullopt;
  return text_setting(name, v);
}

std::string text_of(const std::string& name, const py::handle& v) {
  PyObject* text = PyObject_Str(v.ptr());
  PyObject* utf8 = text == nullptr ? nullptr : PyUnicode_AsUTF8String(text);
  // The encoded bytes are an object of their own, so the str can go now; Py_XDECREF accepts the
  // null left by a failed str().
  Py_XDECREF(text);
  if (utf8 == nullptr) {
    // Left pending, the Python error would surface beside the ArgumentError that replaces it.
    PyErr_Clear();
    throw ArgumentError(name, "its text cannot be read as UTF-8");
  }
  return std::string(py::reinterpret_steal<py::bytes>(utf8));
}

}  // namespace mxr::python
