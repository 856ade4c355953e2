/*
 * Builds the bench's timing profiles and changes them from text. parse() splits its text at
 * commas, takes a leading word without an equals sign as a named profile and hands the other items
 * to set(), which checks a value against the words or the inclusive range its parameter takes. A
 * change that succeeds is added to the profile's name, so the name tells how the values were
 * reached. mul_name() and divide_name() give back the words that set() reads, and the two must be
 * kept in step.
 */
#include "bench/core/timing_profile.hpp"

#include <charconv>
#include <stdexcept>

namespace mxr::bench {

namespace {

// The parameters that are counts: name, member and range.
struct Count {
  const char* name;
  uint32_t TimingProfile::*member;
  uint32_t least, most;
};

// set() finds a count here by name. A new count needs a row here and also a place in describe()
// and in set()'s last error text, which list the parameters by hand.
constexpr Count kCounts[] = {
    {"load_use", &TimingProfile::load_use, 0, 1},
    {"hilo_latency", &TimingProfile::hilo_latency, 1, 2},
    {"ram_wait", &TimingProfile::ram_wait, 0, 1},
    {"flash_wait", &TimingProfile::flash_wait, 0, 1},
    {"sfr_access_pbclk", &TimingProfile::sfr_access_pbclk, 0, 2},
};

const char* mul_name(TimingProfile::MulStall m) {
  return m == TimingProfile::MulStall::Dependents ? "dependents" : "4kc";
}
const char* divide_name(TimingProfile::DivideTable d) {
  return d == TimingProfile::DivideTable::M4k ? "m4k" : "core4k";
}

}  // namespace

TimingProfile TimingProfile::fast() {
  TimingProfile p;
  p.name = "fast";
  p.load_use = 0;
  p.hilo_latency = 1;
  p.mul = MulStall::Dependents;
  p.divide = DivideTable::Core4k;  // the cheaper table but for a signed 32-bit dividend
  p.ram_wait = 0;
  p.flash_wait = 0;
  p.sfr_access_pbclk = 0;
  return p;
}

TimingProfile TimingProfile::typical() { return TimingProfile(); }

TimingProfile TimingProfile::slow() {
  TimingProfile p;
  p.name = "slow";
  p.load_use = 1;
  p.hilo_latency = 2;
  p.mul = MulStall::EveryInstruction;
  // The M4K table is dearer at 8 and 16 bits (12 and 19 cycles against at most 10 and 18), though
  // a signed 32-bit dividend costs 33 in it and 34 in the other.
  p.divide = DivideTable::M4k;
  p.ram_wait = 1;
  p.flash_wait = 1;
  p.sfr_access_pbclk = 2;
  return p;
}

const std::vector<std::string>& TimingProfile::names() {
  static const std::vector<std::string> kNames{"fast", "typical", "slow"};
  return kNames;
}

TimingProfile TimingProfile::named(std::string_view name) {
  if (name == "fast") return fast();
  if (name == "typical") return typical();
  if (name == "slow") return slow();
  throw std::invalid_argument("no timing profile " + std::string(name) +
                              " (fast, typical or slow)");
}

// "slow,ram_wait=0" starts from slow() and then clears ram_wait, while "ram_wait=1" alone changes
// the default. An empty text fails in named(), and the empty item that a trailing comma leaves
// fails as no NAME=VALUE.
TimingProfile TimingProfile::parse(std::string_view text) {
  TimingProfile p;
  bool first = true;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t equals = item.find('=');
    if (first && equals == std::string_view::npos) {
      p = named(item);
    } else if (equals == std::string_view::npos) {
      throw std::invalid_argument("a change is NAME=VALUE, not " + std::string(item));
    } else {
      p.set(item.substr(0, equals), item.substr(equals + 1));
    }
    first = false;
    if (comma == std::string_view::npos) return p;
    text.remove_prefix(comma + 1);
  }
}

void TimingProfile::set(std::string_view parameter, std::string_view value) {
  const std::string what = std::string(parameter) + "=" + std::string(value);
  bool known = false;
  if (parameter == "mul") {
    if (value == "dependents") mul = MulStall::Dependents;
    else if (value == "4kc") mul = MulStall::EveryInstruction;
    else throw std::invalid_argument("mul is dependents or 4kc, not " + std::string(value));
    known = true;
  } else if (parameter == "divide") {
    if (value == "m4k") divide = DivideTable::M4k;
    else if (value == "core4k") divide = DivideTable::Core4k;
    else throw std::invalid_argument("divide is m4k or core4k, not " + std::string(value));
    known = true;
  }
  for (const Count& c : kCounts) {
    if (parameter != c.name) continue;
    uint32_t v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars stops at the first character that is no digit, so the end is checked to refuse
    // "1x"; an empty value, a minus sign or a number too large for 32 bits comes back as an error.
    if (error != std::errc() || end != value.data() + value.size() || v < c.least || v > c.most)
      throw std::invalid_argument(std::string(c.name) + " takes " + std::to_string(c.least) +
                                  " to " + std::to_string(c.most) + ", not " + std::string(value));
    this->*c.member = v;
    known = true;
  }
  if (!known)
    throw std::invalid_argument("no timing parameter " + std::string(parameter) +
                                " (load_use, hilo_latency, mul, divide, ram_wait, flash_wait, "
                                "sfr_access_pbclk)");
  name += "," + what;  // as --timing takes it
}

std::string TimingProfile::describe() const {
  auto count = [&](const char* n, uint32_t v) { return std::string(n) + "=" + std::to_string(v); };
  return count("load_use", load_use) + " " + count("hilo_latency", hilo_latency) + " mul=" +
         mul_name(mul) + " divide=" + divide_name(divide) + " " + count("ram_wait", ram_wait) +
         " " + count("flash_wait", flash_wait) + " " +
         count("sfr_access_pbclk", sfr_access_pbclk);
}

}  // namespace mxr::bench
