// A function's arguments bound to its parameters as Python binds them (positional values
// in order, then keywords by name), but with the module's own errors: too many values, an
// unknown keyword, one given twice or one left out raise ArgumentError naming it. The
// module's functions take (*args, **kwargs) through this, so no Python input ends in
// pybind11's own "incompatible function arguments".
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

namespace mxr::python {

namespace py = pybind11;

struct Parameter {
  const char* name;
  std::optional<py::object> default_value;  // none: the caller must give it
  bool keyword_only = false;
};

// The value of each parameter, in the order declared.
std::vector<py::object> bind_arguments(const std::string& function, const std::vector<Parameter>& params,
                                       const py::args& args, const py::kwargs& kwargs);

// A setting that is True or False (not 1, not None).
bool flag_setting(const std::string& name, const py::handle& v);

// A str setting as UTF-8, or with optional_text None as well.
std::string text_setting(const std::string& name, const py::handle& v);
std::optional<std::string> optional_text(const std::string& name, const py::handle& v);

// str(v) as UTF-8 (a device setting's value, a dict key); a str that cannot be encoded
// (lone surrogates) or a __str__ that raises is an ArgumentError naming `name`.
std::string text_of(const std::string& name, const py::handle& v);

}  // namespace mxr::python
