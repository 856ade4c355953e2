// A voltage source wired to a pin: a fixed voltage or a function of chip time, as a
// potentiometer, a sensor or a reference would present it to an analog input. It drives
// the pin for as long as it lives.
#pragma once

#include <functional>

#include "chip/ports.hpp"
#include "core/clock.hpp"

namespace mxr::bench {

class AnalogSource {
 public:
  // Volts at a time in seconds of chip time.
  using Waveform = std::function<double(double seconds)>;

  AnalogSource(Pin& pin, const Clock& clock, double volts);
  AnalogSource(Pin& pin, const Clock& clock, Waveform waveform);
  ~AnalogSource();
  AnalogSource(const AnalogSource&) = delete;
  AnalogSource& operator=(const AnalogSource&) = delete;

  void set_volts(double volts);

 private:
  Pin& pin_;
  const Clock& clock_;
  Waveform waveform_;
};

}  // namespace mxr::bench
