#include "routines/description/case.hpp"

#include <cstdio>

namespace mxr::describe {

const char* device_state_name(DeviceState d) {
  switch (d) {
    case DeviceState::Working: return "working";
    case DeviceState::AdcStalled: return "ADC never converts";
    case DeviceState::AdcFlagStuck: return "AD1IF stuck at 1";
    case DeviceState::InputLow: return "inputs stuck low";
    case DeviceState::InputHigh: return "inputs stuck high";
    case DeviceState::LineHigh: return "lines stuck high";
    case DeviceState::LineLow: return "lines stuck low";
    case DeviceState::LineReleased: return "lines released";
    case DeviceState::LineNoise: return "lines noisy";
    case DeviceState::Timer4Stopped: return "Timer 4 stopped";
    case DeviceState::SpiOpen: return "SPI1 open";
    case DeviceState::SpiNotOpen: return "SPI1 never opened";
  }
  return "?";
}

void Case::cross(std::string what, std::vector<Ending> ends) {
  if (!inside) return;  // the first limit crossed names the case
  inside = false;
  limit = std::move(what);
  admits = std::move(ends);
}

uint64_t Case::size() const {
  uint64_t n = 0;
  for (const Value& v : args) n += v.bytes.size();
  return n;
}

namespace {

std::string hex(const std::vector<uint8_t>& bytes, size_t from) {
  constexpr size_t kShown = 48;
  std::string text;
  char pair[4];
  for (size_t i = from; i < bytes.size() && i < from + kShown; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  if (bytes.size() > from + kShown) text += "...(" + std::to_string(bytes.size() - from) + " bytes)";
  return text;
}

// A value in the command line's syntax where it has one, cut short when long; a float
// with its bit pattern (NaN payloads and the sign of zero show), a counted string whose
// room differs from its length in words.
std::string shown(const Value& v) {
  char text[64];
  switch (v.form) {
    case Value::Form::Null: return "null";
    case Value::Form::Float:
      std::snprintf(text, sizeof text, "%.9g(0x%08X)", static_cast<double>(v.real_value()), v.bits());
      return text;
    case Value::Form::Ints: {
      const auto ints = v.int_values();
      std::string s = ints.size() == 1 ? "" : "[";
      for (size_t i = 0; i < ints.size(); ++i) {
        if (i >= 16) {
          s += "...";
          break;
        }
        s += (i ? "," : "") + std::to_string(ints[i]);
      }
      return ints.size() == 1 ? s : s + "]";
    }
    case Value::Form::Counted:
      if (v.bytes[0] + 1u == v.bytes.size()) return "x:" + hex(v.bytes, 1);
      return "counted(length " + std::to_string(v.bytes[0]) + ", room " + std::to_string(v.bytes.size() - 1) +
             ": " + hex(v.bytes, 1) + ")";
    case Value::Form::Area: return "b:" + hex(v.bytes, 0);
  }
  return "?";
}

}  // namespace

std::string Case::describe() const {
  std::string text = routine;
  for (const Value& v : args) text += " " + shown(v);
  char setting[160];
  std::snprintf(setting, sizeof setting, " [%s, DEVID 0x%08X, IEC0 0x%08X, IFS0 0x%08X, device %s",
                pinout == pinout::Pinout::Pin28 ? "28-pin" : "44-pin", devid, iec0, ifs0,
                device_state_name(device));
  text += setting;
  if (device == DeviceState::Working) text += " at " + std::to_string(volts).substr(0, 5) + " V";
  return text + "]";
}

}  // namespace mxr::describe
