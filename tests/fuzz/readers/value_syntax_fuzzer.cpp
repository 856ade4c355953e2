// The CLI's host value syntax on arbitrary text: the first byte picks the parameter kind,
// the rest is the argument as a command line hands it over (up to its first NUL). A parse
// either throws SyntaxError or gives a value of the form the kind asks for, as the text says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mxr/host_value_syntax.hpp"

using mxr::package::Kind;
using mxr::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr Kind kKinds[] = {Kind::Int, Kind::Uint, Kind::Uword, Kind::Float, Kind::Bytes};
  const Kind kind = kKinds[data[0] % 5];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.substr(0, text.find('\0'));
  try {
    const Value v = mxr::cli::parse_value(text, kind);
    const bool ints = v.form == Value::Form::Ints;
    if (ints != (kind != Kind::Float && kind != Kind::Bytes)) __builtin_trap();
    if (ints && v.int_values().empty()) __builtin_trap();
    // a counted string: its length byte, then as many bytes as it says
    if (v.form == Value::Form::Counted && (v.bytes.empty() || v.bytes[0] + 1u != v.bytes.size())) __builtin_trap();
    // z:N gives N zero bytes, N written as any integer argument is (decimal unless prefixed).
    if (v.form == Value::Form::Area && text.rfind("z:", 0) == 0 &&
        (static_cast<int64_t>(v.bytes.size()) != mxr::cli::parse_integer(text.substr(2)) ||
         std::count(v.bytes.begin(), v.bytes.end(), 0) != static_cast<long>(v.bytes.size())))
      __builtin_trap();
  } catch (const mxr::cli::SyntaxError&) {
  }
  return 0;
}
