// A voltage source wired to a pin: a fixed voltage or a function of chip time, as a
// potentiometer, a sensor or a reference would present it to an analog input. It sets
// the pin's analog voltage only (the digital level is the drivers' business) for as long
// as it lives.
#pragma once

#include <functional>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class AnalogSource : public Device {
 public:
  // Volts at a time in seconds of chip time.
  using Waveform = std::function<double(double seconds)>;

  AnalogSource(Clock& clock, Pin& pin, double volts);
  AnalogSource(Clock& clock, Pin& pin, Waveform waveform);
  ~AnalogSource() override;

  std::string_view kind() const override { return "analog"; }
  void set_volts(double volts);

 private:
  Pin& pin_;
  Waveform waveform_;
};

}  // namespace mxr::bench
