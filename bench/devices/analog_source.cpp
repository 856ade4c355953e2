#include "bench/devices/analog_source.hpp"

#include <stdexcept>

namespace mxr::bench {

AnalogSource::AnalogSource(Clock& clock, Pin& pin, double volts)
    : AnalogSource(clock, pin, [volts](double) { return volts; }) {}

AnalogSource::AnalogSource(Clock& clock, Pin& pin, Waveform waveform)
    : Device(clock), pin_(pin), waveform_(std::move(waveform)) {
  if (pin_.analog_driven())
    throw std::invalid_argument(pin_.name() + " has a voltage already (from --volt or another analog source)");
  wire("out", pin_);
  pin_.drive_analog([this](uint64_t cycle) { return waveform_(this->clock().seconds(cycle)); });
}

AnalogSource::~AnalogSource() { pin_.release_analog(); }

void AnalogSource::set_volts(double volts) {
  waveform_ = [volts](double) { return volts; };
}

}  // namespace mxr::bench
