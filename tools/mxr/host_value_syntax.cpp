#include "host_value_syntax.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace mxr::cli {

const char* const kValueSyntaxHelp =
    "Host values, one per parameter, by the parameter's kind:\n"
    "  int, uint, uword   42  -7  0x1F  4294967301   one integer (64-bit)\n"
    "                     [3,1,2] or 3,1,2           an integer array (element 0 is passed)\n"
    "  float              1.5  -0.0  3e-2\n"
    "  bytes              s:TEXT     a counted string holding TEXT\n"
    "                     x:0102FF   a counted string of those bytes (hex)\n"
    "                     b:0102FF   a byte area of those bytes (hex)\n"
    "                     z:N        a byte area of N zero bytes\n";

namespace {

int64_t parse_integer(const std::string& text) {
  if (text.empty()) throw SyntaxError("empty integer");
  errno = 0;
  char* end = nullptr;
  const bool negative = text[0] == '-';
  const long long v = negative ? std::strtoll(text.c_str(), &end, 0)
                               : static_cast<long long>(std::strtoull(text.c_str(), &end, 0));
  if (errno == ERANGE || end == text.c_str() || *end != '\0')
    throw SyntaxError("'" + text + "' is not a 64-bit integer");
  return v;
}

std::vector<uint8_t> parse_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw SyntaxError("hex bytes need an even number of digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    char* end = nullptr;
    const unsigned long b = std::strtoul(pair.c_str(), &end, 16);
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0])))
      throw SyntaxError("'" + pair + "' is not a hex byte");
    bytes.push_back(static_cast<uint8_t>(b));
  }
  return bytes;
}

// One integer, or an integer array written [3,1,2] or 3,1,2.
ValueSpec parse_ints(const std::string& text) {
  ValueSpec v{ValueSpec::Form::Ints, {}, 0, {}};
  std::string body = text;
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') body = body.substr(1, body.size() - 2);
  size_t start = 0;
  for (;;) {
    const size_t comma = body.find(',', start);
    v.ints.push_back(parse_integer(body.substr(start, comma - start)));
    if (comma == std::string::npos) return v;
    start = comma + 1;
  }
}

ValueSpec parse_float(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const float f = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE) throw SyntaxError("'" + text + "' is not a float");
  return ValueSpec{ValueSpec::Form::Float, {}, f, {}};
}

ValueSpec parse_bytes(const std::string& text) {
  const std::string prefix = text.substr(0, 2), body = text.size() > 2 ? text.substr(2) : "";
  if (prefix == "s:") {
    if (body.size() > 255) throw SyntaxError("a host string holds at most 255 bytes");
    return ValueSpec{ValueSpec::Form::Counted, {}, 0, {body.begin(), body.end()}};
  }
  if (prefix == "x:") {
    auto bytes = parse_hex(body);
    if (bytes.size() > 255) throw SyntaxError("a host string holds at most 255 bytes");
    return ValueSpec{ValueSpec::Form::Counted, {}, 0, bytes};
  }
  if (prefix == "b:") return ValueSpec{ValueSpec::Form::Area, {}, 0, parse_hex(body)};
  if (prefix == "z:") {
    const int64_t n = parse_integer(body);
    // Up to 48 KB, so that a camera frame of 160 x 120 two-byte pixels fits the host heap.
    if (n < 0 || n > 49152) throw SyntaxError("a zeroed area takes 0 to 49152 bytes");
    return ValueSpec{ValueSpec::Form::Area, {}, 0, std::vector<uint8_t>(static_cast<size_t>(n))};
  }
  throw SyntaxError("'" + text + "' is no byte value (s:TEXT, x:HEX, b:HEX or z:N)");
}

}  // namespace

ValueSpec parse_value(const std::string& text, package::Kind kind) {
  switch (kind) {
    case package::Kind::Int:
    case package::Kind::Uint:
    case package::Kind::Uword: return parse_ints(text);
    case package::Kind::Float: return parse_float(text);
    case package::Kind::Bytes: return parse_bytes(text);
  }
  throw SyntaxError("unknown kind");
}

}  // namespace mxr::cli
