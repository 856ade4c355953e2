// The module's exceptions: mxr.Error and below it ArgumentError (bad input, naming the
// parameter or setting), PackageError (a package that cannot be used) and Fault (a call
// that stopped on the bench, with its details and the record up to the stop).
#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "bench/core/fault.hpp"

namespace mxr::python {

namespace py = pybind11;

// Raised in C++, turned into mxr.ArgumentError with `.parameter` set.
struct ArgumentError : std::invalid_argument {
  ArgumentError(std::string parameter, const std::string& message)
      : std::invalid_argument(parameter.empty() ? message : parameter + ": " + message),
        parameter(std::move(parameter)) {}
  std::string parameter;
};

struct PackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Registers the exception types in the module and the translation of the C++ ones.
void register_errors(py::module_& m);

// Raises mxr.Fault with the fault's details and the call's record so far (None outside a call).
[[noreturn]] void raise_fault(const bench::Fault& f, const py::object& record);

}  // namespace mxr::python
