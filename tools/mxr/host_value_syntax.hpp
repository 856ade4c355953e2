// The command line's syntax for host values, checked against the parameter's kind.
//
//   int, uint, uword:  42  -7  0x1F  4294967301      one integer
//                      [3,1,2] or 3,1,2             an integer array (element 0 is passed)
//   float:             1.5  -0.0  3e-2
//   bytes:             s:TEXT                       a counted string holding TEXT
//                      x:0102FF                     a counted string of those bytes (hex)
//                      b:0102FF                     a byte area of those bytes (hex)
//                      z:N                          a byte area of N zero bytes
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/manifest.hpp"

namespace mxr::cli {

struct ValueSpec {
  enum class Form { Ints, Float, Counted, Area } form;
  std::vector<int64_t> ints;
  float f = 0;
  std::vector<uint8_t> bytes;
};

struct SyntaxError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Parses one argument for a parameter of the kind; throws SyntaxError with the reason.
ValueSpec parse_value(const std::string& text, package::Kind kind);

extern const char* const kValueSyntaxHelp;

}  // namespace mxr::cli
