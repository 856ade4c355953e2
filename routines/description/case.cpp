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

std::string Case::describe() const {
  constexpr size_t kShown = 48;  // bytes of a value shown
  std::string text = routine;
  for (const Value& v : args) text += " " + value_text(v, kShown);
  char setting[160];
  std::snprintf(setting, sizeof setting, " [%s, DEVID 0x%08X, IEC0 0x%08X, IFS0 0x%08X, device %s",
                pinout == pinout::Pinout::Pin28 ? "28-pin" : "44-pin", devid, iec0, ifs0,
                device_state_name(device));
  text += setting;
  if (device == DeviceState::Working) text += " at " + std::to_string(volts).substr(0, 5) + " V";
  return text + "]";
}

}  // namespace mxr::describe
