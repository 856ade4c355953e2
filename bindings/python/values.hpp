// Python values as host values and back: int for a host integer, a list of ints for an
// integer array, float for a single-precision float, str (UTF-8) or Counted for a counted
// string, bytes or bytearray for a byte area. Bad input is an ArgumentError naming the
// parameter; nothing here lets a Python value reach the bench unchecked.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/manifest.hpp"
#include "routines/description/value.hpp"

namespace mxr::python {

namespace py = pybind11;

// A counted string of any bytes (mxr.Counted(b"\x01\xa5")), where a str is its UTF-8 text.
struct Counted {
  std::string data;
};

// A host value and the Python shape it was given in.
struct Arg {
  enum class Given { Int, List, Float, Str, Counted, Bytes } given = Given::Int;
  Value value;
};

// Throws ArgumentError (errors.hpp) naming `param` for a value of the wrong type or one
// that does not fit the parameter's kind.
Arg to_arg(const py::handle& value, const package::Param& param);

// A value as it reads back after a call, in the shape it was given in.
py::object to_python(const Arg& given, const Value& now);

}  // namespace mxr::python
