/*
 * Turns the text after a device kind's name into checked values. The DeviceArgs constructor splits
 * it into settings and plain items; a kind's attach function then takes what it knows, which
 * removes it, and calls finish() last, so that whatever is left over is refused. The typed getters
 * fetch text with take() or take_optional() and use the free parsers below for pins, times and
 * numbers. Input that fails a check here ends in refuse(), which throws and does not return.
 */
#include "bench/devices/device_kind.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "bench/devices/machine.hpp"

namespace mxr::bench {

void refuse(const std::string& why) { throw std::invalid_argument(why); }

// Splits at commas, then each item at its first '=', so a value may hold further '=' signs. With
// pin=RB5,0 the setting pin is RB5 and 0 is a plain item.
DeviceArgs::DeviceArgs(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string item(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) refuse("an empty item");
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      items_.push_back(item);
    } else if (!settings_.emplace(item.substr(0, eq), item.substr(eq + 1)).second) {
      refuse("'" + item.substr(0, eq) + "' is given twice");
    }
  }
}

std::string DeviceArgs::take(const std::string& key) {
  auto value = take_optional(key);
  if (!value) refuse("'" + key + "=' is missing");
  return *value;
}

// Erasing the setting is what lets finish() spot unknown keys; a second take of the same key finds
// nothing.
std::optional<std::string> DeviceArgs::take_optional(const std::string& key) {
  auto it = settings_.find(key);
  if (it == settings_.end()) return std::nullopt;
  std::string value = it->second;
  settings_.erase(it);
  return value;
}

std::vector<std::string> DeviceArgs::take_items() { return std::exchange(items_, {}); }

void DeviceArgs::finish() const {
  if (!settings_.empty()) refuse("unknown setting '" + settings_.begin()->first + "'");
  if (!items_.empty()) refuse("unexpected '" + items_.front() + "'");
}

Pin& DeviceArgs::pin(Machine& machine, const std::string& key) { return parse_pin(machine, take(key)); }

bool DeviceArgs::level(const std::string& key) {
  const std::string v = take(key);
  if (v != "0" && v != "1") refuse(key + " is 0 or 1, not '" + v + "'");
  return v == "1";
}

uint64_t DeviceArgs::time(const Clock& clock, const std::string& key) { return parse_time(clock, take(key)); }

double DeviceArgs::number(const std::string& key) { return parse_number(take(key)); }

double DeviceArgs::number_or(const std::string& key, double otherwise) {
  const auto v = take_optional(key);
  return v ? parse_number(*v) : otherwise;
}

unsigned DeviceArgs::whole_or(const std::string& key, unsigned otherwise, unsigned most) {
  const double v = number_or(key, otherwise);
  // Checked as a double before the cast, which is undefined for values out of range; the default
  // passes the same check.
  if (v < 0 || v > most || v != std::floor(v)) refuse(key + " is a whole number 0 to " + std::to_string(most));
  return static_cast<unsigned>(v);
}

unsigned DeviceArgs::whole_in(const std::string& key, unsigned otherwise, unsigned low, unsigned high) {
  const auto text = take_optional(key);
  // The default is returned as it is, without the range check.
  if (!text) return otherwise;
  const double v = parse_number(*text);
  if (v != std::floor(v) || v < low || v > high)
    refuse(key + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
           *text + "'");
  return static_cast<unsigned>(v);
}

double DeviceArgs::microseconds_or(const Clock& clock, const std::string& key, double otherwise) {
  const auto v = take_optional(key);
  // A given time goes through whole SYSCLK cycles and back, so it is rounded to the clock; the
  // default is in microseconds already.
  return v ? clock.microseconds(parse_time(clock, *v)) : otherwise;
}

std::vector<uint8_t> DeviceArgs::hex_bytes(const std::string& key) {
  const std::string t = take_optional(key).value_or("");
  // With the digits checked here, stoul below cannot throw: 0aFF gives 0x0A and 0xFF, and empty
  // text gives no bytes.
  if (t.size() % 2 != 0 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    refuse(key + " is bytes as hex digit pairs, not '" + t + "'");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(t.substr(i, 2), nullptr, 16)));
  return out;
}

std::string DeviceArgs::choice(const std::string& key, std::initializer_list<const char*> choices) {
  // The first choice is read without a check, so the list must not be empty.
  const std::string v = take_optional(key).value_or(*choices.begin());
  for (const char* c : choices)
    if (v == c) return v;
  std::string all;
  for (const char* c : choices) all += (all.empty() ? "" : ", ") + std::string(c);
  refuse(key + " is one of " + all + ", not '" + v + "'");
}

Pin& parse_pin(Machine& machine, const std::string& text) {
  // One to three digits are a physical pin number, a length stoi cannot overflow on; other text is
  // looked up as a pin name.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 3) {
    Pin* pin = machine.chip().ports().at(std::stoi(text));
    if (pin == nullptr)
      refuse("physical pin " + text + " of the " + std::string(pinout_name(machine.chip().pinout())) +
             " package is no port pin");
    return *pin;
  }
  return machine.pin(text);
}

Pin& port_pin(Machine& machine, char port, unsigned bit) {
  return machine.pin("R" + std::string(1, port) + std::to_string(bit));
}

std::vector<Pin*> port_pins(Machine& machine, char port, unsigned count) {
  std::vector<Pin*> pins;
  for (unsigned i = 0; i < count; ++i) pins.push_back(&port_pin(machine, port, i));
  return pins;
}

double parse_number(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the terminator just as after a
  // full number.
  if (text.empty() || *end != '\0' || !std::isfinite(v)) refuse("'" + text + "' is no number");
  return v;
}

uint64_t parse_time(const Clock& clock, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  // Microseconds per unit; 0 stands for cycles and for an unknown unit alike, which the next check
  // tells apart by the text.
  const double scale = unit == "ns" ? 1e-3 : unit == "us" ? 1.0 : unit == "ms" ? 1e3 : unit == "s" ? 1e6 : 0;
  if (text.empty() || end == text.c_str() || !std::isfinite(v) || v < 0 || (scale == 0 && unit != "c"))
    refuse("'" + text + "' is no time (a number and ns, us, ms, s, or c for cycles)");
  constexpr double kLongest = 1e15;  // cycles: over 200 days at 50 MHz
  const double cycles = unit == "c" ? v : v * scale * clock.sysclk_hz() / 1e6;
  // Bounded before any conversion to an integer; 2.5us at 50 MHz is 2.5 x 50e6 / 1e6 = 125 cycles.
  if (cycles > kLongest) refuse("'" + text + "' is longer than the bench can count");
  if (unit == "c") {
    if (v != std::floor(v)) refuse("'" + text + "' is no whole number of cycles");
    return static_cast<uint64_t>(v);
  }
  return clock.cycles_in_us(v * scale);
}

Drive parse_drive(const std::string& text) {
  if (text == "0") return Drive::Low;
  if (text == "1") return Drive::High;
  if (text == "z") return Drive::Off;
  refuse("a level is 0, 1 or z, not '" + text + "'");
}

double parse_frequency(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  const double scale = unit == "Hz" ? 1 : unit == "kHz" ? 1e3 : unit == "MHz" ? 1e6 : 0;
  // Zero is refused too, so the result is above 0.
  if (end == text.c_str() || scale == 0 || !std::isfinite(v) || v <= 0)
    refuse("'" + text + "' is no frequency (a number and Hz, kHz or MHz)");
  return v * scale;
}

}  // namespace mxr::bench
