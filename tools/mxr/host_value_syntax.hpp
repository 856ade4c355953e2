// The command line's syntax for host values, checked against the parameter's kind.
//
//   int, uint, uword:  42  -7  0x1F  0b101  0o17       one integer, decimal unless prefixed
//                      [3,1,2] or 3,1,2             an integer array (element 0 is passed)
//   float:             1.5  -.5  3e-2  1e-40  -inf  nan   single precision
//                      f:0x7FC00001                 the float of that bit pattern
//   bytes:             s:TEXT                       a counted string holding TEXT
//                      x:0102FF                     a counted string of those bytes (hex)
//                      b:0102FF                     a byte area of those bytes (hex)
//                      z:N                          a byte area of N zero bytes
// (The command line also reads a value's text from a file, @FILE; that is not parsed here.)
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "routines/description/value.hpp"
#include "package/manifest.hpp"

namespace mxr::cli {

struct SyntaxError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// An integer in the syntax above (decimal unless prefixed); throws SyntaxError.
int64_t parse_integer(const std::string& text);

// Parses one argument for a parameter of the kind; throws SyntaxError with the reason.
Value parse_value(const std::string& text, package::Kind kind);

extern const char* const kValueSyntaxHelp;

}  // namespace mxr::cli
