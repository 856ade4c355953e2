#include "analog_source.hpp"

namespace mxr::bench {

AnalogSource::AnalogSource(Pin& pin, const Clock& clock, double volts)
    : AnalogSource(pin, clock, [volts](double) { return volts; }) {}

AnalogSource::AnalogSource(Pin& pin, const Clock& clock, Waveform waveform)
    : pin_(pin), clock_(clock), waveform_(std::move(waveform)) {
  pin_.drive_analog([this](uint64_t cycle) { return waveform_(clock_.seconds(cycle)); });
}

AnalogSource::~AnalogSource() { pin_.release_analog(); }

void AnalogSource::set_volts(double volts) {
  waveform_ = [volts](double) { return volts; };
}

}  // namespace mxr::bench
