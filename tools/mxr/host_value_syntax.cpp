/*
 * Turns the text of one command-line value into the Value that a parameter of a given kind takes,
 * or throws SyntaxError with a reason worded for the user. parse_value chooses the parser by kind
 * alone, so 10 is an integer for an int and a single-precision 10 for a float. parse_integer is
 * the shared base: array elements, float bit patterns and the size of a zero area go through it
 * and accept the same prefixes. Nothing is kept between calls.
 */
#include "tools/mxr/host_value_syntax.hpp"

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "bench/host/layout.hpp"

namespace mxr::cli {

const char* const kValueSyntaxHelp =
    "Host values, one per parameter, by the parameter's kind:\n"
    "  int, uint, uword   42  -7  0x1F  0b101  0o17  one integer (64-bit; decimal unless\n"
    "                                                prefixed)\n"
    "                     [3,1,2] or 3,1,2           an integer array (element 0 is passed)\n"
    "  float              1.5  -.5  3e-2  1e-40  -inf  nan\n"
    "                     f:0x7FC00001               the float of that bit pattern\n"
    "  bytes              s:TEXT     a counted string holding TEXT\n"
    "                     x:0102FF   a counted string of those bytes (hex)\n"
    "                     b:0102FF   a byte area of those bytes (hex)\n"
    "                     z:N        a byte area of N zero bytes\n"
    "  any kind           @FILE      the value's text read from FILE\n";

namespace {

std::vector<uint8_t> parse_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw SyntaxError("hex bytes need an even number of digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    char* end = nullptr;
    const unsigned long b = std::strtoul(pair.c_str(), &end, 16);
    // strtoul by itself skips blanks and takes a sign, so the first character is checked as well:
    // "+5" is refused for its sign, "5g" because end stops short of the terminator.
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0])))
      throw SyntaxError("'" + pair + "' is not a hex byte");
    bytes.push_back(static_cast<uint8_t>(b));
  }
  return bytes;
}

// One integer, or an integer array written [3,1,2] or 3,1,2.
Value parse_ints(const std::string& text) {
  std::vector<int64_t> ints;
  std::string body = text;
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') body = body.substr(1, body.size() - 2);
  size_t start = 0;
  for (;;) {
    const size_t comma = body.find(',', start);
    // For the last piece npos - start exceeds what is left and substr stops at the end. An empty
    // piece, as in "3," or "[]", throws in parse_integer, so the array has at least one element.
    ints.push_back(parse_integer(body.substr(start, comma - start)));
    if (comma == std::string::npos) return Value::ints(ints);
    start = comma + 1;
  }
}

// A single-precision value, subnormals included; a finite text beyond the range is refused
// rather than turned into infinity or zero.
Value parse_float(const std::string& text) {
  if (text.rfind("f:", 0) == 0) {  // the bit pattern, NaN payloads and signalling NaNs too
    // The -1 stays when parse_integer throws, so a malformed pattern gets the same message as an
    // out-of-range one such as f:0x100000000.
    int64_t bits = -1;
    try {
      bits = parse_integer(text.substr(2));
    } catch (const SyntaxError&) {
    }
    if (bits < 0 || bits > 0xFFFFFFFF) throw SyntaxError("'" + text + "' is no float bit pattern (f:0x3FC00000)");
    return Value::float_bits(static_cast<uint32_t>(bits));
  }
  // strtof skips leading blanks, and an empty text would give 0 with end already at the
  // terminator, which the check below lets through.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    throw SyntaxError("'" + text + "' is not a float");
  // strtof does not reset errno on success, so an ERANGE left by an earlier call would be mistaken
  // for this one's.
  errno = 0;
  char* end = nullptr;
  const float f = std::strtof(text.c_str(), &end);
  if (*end != '\0') throw SyntaxError("'" + text + "' is not a float");
  // ERANGE alone is no reason to refuse, as a subnormal like 1e-40 may raise it too. 1e39 comes
  // back infinite and 1e-50 zero, and both are refused; a typed inf raises no ERANGE and passes.
  if (errno == ERANGE && (std::isinf(f) || f == 0))
    throw SyntaxError("'" + text + "' lies outside the single-precision range");
  return Value::real(f);
}

// A byte area larger than the host's heap cannot be placed (a block keeps an 8-byte gap
// after it); smaller ones fail when the call's other values leave no room for them.
constexpr uint64_t kMaxArea = bench::layout::kHeapEnd - bench::layout::kHeapBase - 8;

Value parse_bytes(const std::string& text) {
  const std::string too_large =
      "a byte area takes at most " + std::to_string(kMaxArea) + " bytes (the host's heap)";
  // Only the first two characters choose the form, so later colons belong to the value: s:12:34:56
  // holds the eight bytes 12:34:56.
  const std::string prefix = text.substr(0, 2), body = text.size() > 2 ? text.substr(2) : "";
  if (prefix == "s:") {
    if (body.size() > 255) throw SyntaxError("a host string holds at most 255 bytes");
    return Value::counted(std::vector<uint8_t>(body.begin(), body.end()));
  }
  if (prefix == "x:") {
    auto bytes = parse_hex(body);
    if (bytes.size() > 255) throw SyntaxError("a host string holds at most 255 bytes");
    return Value::counted(bytes);
  }
  if (prefix == "b:") {
    if (body.size() / 2 > kMaxArea) throw SyntaxError(too_large);
    return Value::area(parse_hex(body));
  }
  if (prefix == "z:") {
    // Counts from 2^63 up come back negative from parse_integer and are refused as such. The limit
    // is tested before the vector is allocated.
    const int64_t n = parse_integer(body);
    if (n < 0) throw SyntaxError("'" + body + "' is no byte count");
    if (static_cast<uint64_t>(n) > kMaxArea) throw SyntaxError(too_large);
    return Value::area(std::vector<uint8_t>(static_cast<size_t>(n)));
  }
  throw SyntaxError("'" + text + "' is no byte value (s:TEXT, x:HEX, b:HEX or z:N)");
}

}  // namespace

// Decimal unless prefixed: 0x hex, 0b binary, 0o octal; a leading minus for any of them.
// Values from -2^63 to 2^64 - 1 (the upper half as its two's-complement pattern).
int64_t parse_integer(const std::string& text) {
  const std::string bad = "'" + text + "' is not a 64-bit integer";
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view digits(text);
  if (negative) digits.remove_prefix(1);
  int base = 10;
  // The length test leaves a bare "0x" decimal, so it fails at the x. A leading zero alone changes
  // no base: 010 is ten.
  if (digits.size() > 2 && digits[0] == '0') {
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[1])));
    base = p == 'x' ? 16 : p == 'b' ? 2 : p == 'o' ? 8 : 10;
    if (base != 10) digits.remove_prefix(2);
  }
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // For an unsigned type from_chars takes no blank or sign, so "--5" fails after its first minus
  // is removed; the end test refuses trailing text as in "12z".
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
    throw SyntaxError(text.empty() ? "empty integer" : bad);
  if (negative) {
    // A magnitude of exactly 2^63 is allowed because -2^63 fits. Subtracting in unsigned
    // arithmetic yields its pattern without signed overflow.
    if (magnitude > uint64_t{1} << 63) throw SyntaxError(bad);
    return static_cast<int64_t>(0 - magnitude);
  }
  return static_cast<int64_t>(magnitude);
}

// The integer kinds share one parser and the sign is not checked against the kind, so -1 is
// accepted for a uint.
Value parse_value(const std::string& text, package::Kind kind) {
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
