/*
 * Turns setting texts into state on a bench: members of the host's option record, the host's
 * memory word, and the chip's DEVID and temperature. An option setting is split at its equals
 * sign, looked up in a table built from the record's declaration, then written at the member's
 * offset in the width its type calls for. Integers are parsed and range-checked in one helper. Bad
 * text raises an exception before the bench is changed.
 */
#include "tools/mxr/host_settings.hpp"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "tools/mxr/host_value_syntax.hpp"

namespace mxr::cli {

namespace {

// An option record member by its name, offset and type, all from the record's own
// declaration.
struct Member {
  const char* name;
  size_t offset;
  enum class Type { Char, Int, Float } type;
};

// The assertion depends on T, so it fires only when a listed member has another type; the build
// then stops instead of the member being written in the wrong width.
template <class T>
constexpr Member::Type type_of() {
  if constexpr (std::is_same_v<T, signed char>) return Member::Type::Char;
  else if constexpr (std::is_same_v<T, int32_t>) return Member::Type::Int;
  else {
    static_assert(std::is_same_v<T, FloatBits>, "an option member of a type the command line does not know");
    return Member::Type::Float;
  }
}

#define MXR_MEMBER(m) Member{#m, offsetof(option_s, m), type_of<decltype(option_s::m)>()}
constexpr Member kMembers[] = {
    MXR_MEMBER(Autorun), MXR_MEMBER(Tab), MXR_MEMBER(Invert), MXR_MEMBER(Listcase),
    MXR_MEMBER(Height), MXR_MEMBER(Width), MXR_MEMBER(PIN), MXR_MEMBER(Baudrate),
    MXR_MEMBER(ColourCode), MXR_MEMBER(DISPLAY_TYPE), MXR_MEMBER(DISPLAY_ORIENTATION),
    MXR_MEMBER(TOUCH_CS), MXR_MEMBER(TOUCH_IRQ), MXR_MEMBER(TOUCH_SWAPXY), MXR_MEMBER(TOUCH_XZERO),
    MXR_MEMBER(TOUCH_YZERO), MXR_MEMBER(TOUCH_XSCALE), MXR_MEMBER(TOUCH_YSCALE), MXR_MEMBER(LCD_CD),
    MXR_MEMBER(LCD_CS), MXR_MEMBER(LCD_Reset), MXR_MEMBER(SerialCon), MXR_MEMBER(SDCARD_CS),
    MXR_MEMBER(SD_CD), MXR_MEMBER(SD_WP), MXR_MEMBER(DISPLAY_BL), MXR_MEMBER(DISPLAY_CONSOLE),
    MXR_MEMBER(DefaultFont), MXR_MEMBER(KeyboardConfig), MXR_MEMBER(TOUCH_Click),
};
#undef MXR_MEMBER

// A whole number in the host value syntax within [low, high], else the reason.
int64_t whole(const std::string& text, int64_t low, int64_t high, const std::string& what) {
  int64_t v = 0;
  try {
    v = parse_integer(text);
  } catch (const std::exception&) {
    // Replaces the parser's own reason, so malformed and out-of-range text read the same to the
    // user.
    throw std::invalid_argument("'" + text + "' is no " + what);
  }
  if (v < low || v > high) throw std::invalid_argument("'" + text + "' is no " + what);
  return v;
}

}  // namespace

std::string option_member_names() {
  std::string names;
  for (const Member& m : kMembers) names += (names.empty() ? "" : ", ") + std::string(m.name);
  return names;
}

// The caller owns the set of names and passes the same one for each setting that must not repeat a
// member. A name is entered before its value is parsed, so it stays there even if the value is
// refused.
void apply_option_member(bench::Bench& b, const std::string& setting, std::set<std::string>& set) {
  const size_t eq = setting.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("expected NAME=VALUE");
  const std::string name = setting.substr(0, eq), text = setting.substr(eq + 1);
  const Member* member = nullptr;
  for (const Member& m : kMembers)
    if (name == m.name) member = &m;
  if (member == nullptr)
    throw std::invalid_argument("'" + name + "' is no member of the option record (" + option_member_names() + ")");
  if (!set.insert(name).second) throw std::invalid_argument(name + " is set already");
  uint8_t* at = reinterpret_cast<uint8_t*>(&b.host().options()) + member->offset;
  switch (member->type) {
    case Member::Type::Char: {
      const auto v = static_cast<int8_t>(whole(text, -128, 127, "char value from -128 to 127"));
      std::memcpy(at, &v, 1);
      break;
    }
    case Member::Type::Int: {
      // The range joins signed and unsigned 32-bit values: -1 and 4294967295 both store
      // 0xFFFFFFFF.
      const auto v = static_cast<uint32_t>(whole(text, INT32_MIN, UINT32_MAX, "32-bit int value"));
      std::memcpy(at, &v, 4);
      break;
    }
    case Member::Type::Float: {
      // The float travels as its bit pattern, so no host floating-point conversion happens on the
      // way into the record.
      const uint32_t bits = parse_value(text, package::Kind::Float).bits();  // throws with its reason
      std::memcpy(at, &bits, 4);
      break;
    }
  }
}

void apply_memword(bench::Bench& b, const std::string& text) {
  b.host().set_mem_word(static_cast<uint32_t>(whole(text, INT32_MIN, UINT32_MAX, "32-bit value")));
}

void apply_devid(bench::Bench& b, const std::string& text) {
  b.chip().system().set_devid(static_cast<uint32_t>(whole(text, 0, UINT32_MAX, "32-bit DEVID (revision in bits 31-28)")));
}

void apply_temperature(bench::Bench& b, const std::string& text) {
  char* end = nullptr;
  const double c = std::strtod(text.c_str(), &end);
  // Text left after the number, as in "25C", leaves end on the "C". Empty text leaves end on the
  // terminator and needs its own test, and NaN would pass both range comparisons.
  if (text.empty() || *end != '\0' || !std::isfinite(c) || c < -40 || c > 105)
    throw std::invalid_argument("'" + text + "' is no temperature from -40 to 105 degrees Celsius (the chip's operating range)");
  b.chip().conditions().temperature_c = c;
}

}  // namespace mxr::cli
