#include "mxr/tools/fuzz/fuzz_case.hpp"

#include <cstdio>
#include <cstring>

namespace mxr::fuzz {

const char* outcome_name(Outcome o) {
  static const char* const kNames[kOutcomes] = {"ok",   "fence", "cpu",   "limit", "misuse",
                                                "wait", "abi",   "state", "engine"};
  return kNames[static_cast<int>(o)];
}

const char* outcome_title(Outcome o) {
  static const char* const kTitles[kOutcomes] = {
      "ok",           "fence breach", "CPU exception", "instruction limit", "service misuse",
      "documented wait", "ABI breach", "state breach", "engine error"};
  return kTitles[static_cast<int>(o)];
}

const char* device_name(Device d) {
  switch (d) {
    case Device::Working: return "working";
    case Device::AdcStalled: return "ADC never converts";
    case Device::AdcFlagStuck: return "AD1IF stuck at 1";
    case Device::InputLow: return "inputs stuck low";
    case Device::InputHigh: return "inputs stuck high";
    case Device::LineHigh: return "lines stuck high";
    case Device::LineLow: return "lines stuck low";
    case Device::LineReleased: return "lines released";
    case Device::LineNoise: return "lines noisy";
    case Device::Timer4Stopped: return "Timer 4 stopped";
    case Device::SpiOpen: return "SPI1 open";
    case Device::SpiNotOpen: return "SPI1 never opened";
  }
  return "?";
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

std::string describe(const Value& v) {
  char text[64];
  switch (v.form) {
    case Value::Form::Null: return "null";
    case Value::Form::Float: {
      uint32_t bits;
      float f;
      std::memcpy(&bits, v.bytes.data(), 4);
      std::memcpy(&f, v.bytes.data(), 4);
      std::snprintf(text, sizeof text, "%.9g(0x%08X)", static_cast<double>(f), bits);
      return text;
    }
    case Value::Form::Ints: {
      std::string s = v.bytes.size() == 8 ? "" : "[";
      for (size_t i = 0; i + 8 <= v.bytes.size(); i += 8) {
        int64_t x;
        std::memcpy(&x, v.bytes.data() + i, 8);
        if (i >= 8 * 16) {
          s += "...";
          break;
        }
        s += (i ? "," : "") + std::to_string(x);
      }
      return v.bytes.size() == 8 ? s : s + "]";
    }
    case Value::Form::Counted:
      if (v.bytes[0] + 1u == v.bytes.size()) return "x:" + hex(v.bytes, 1);
      return "counted(length " + std::to_string(v.bytes[0]) + ", room " +
             std::to_string(v.bytes.size() - 1) + ": " + hex(v.bytes, 1) + ")";
    case Value::Form::Area: return "b:" + hex(v.bytes, 0);
  }
  return "?";
}

}  // namespace

std::string Case::describe() const {
  std::string text = routine;
  for (const Value& v : args) text += " " + fuzz::describe(v);
  char setting[160];
  std::snprintf(setting, sizeof setting, " [%s, DEVID 0x%08X, IEC0 0x%08X, IFS0 0x%08X, device %s",
                std::string(bench::pinout_name(pinout)).c_str(), devid, iec0, ifs0,
                device_name(device));
  text += setting;
  if (device == Device::Working) text += " at " + std::to_string(volts).substr(0, 5) + " V";
  return text + "]";
}

}  // namespace mxr::fuzz
