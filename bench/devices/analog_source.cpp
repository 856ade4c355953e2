#include "bench/devices/analog_source.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"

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

// The callback captures this, so the pin must drop it before the object goes.
AnalogSource::~AnalogSource() { pin_.release_analog(); }

void AnalogSource::set_volts(double volts) {
  waveform_ = [volts](double) { return volts; };
}

// The kind `analog`: a fixed voltage, a ramp from one voltage to another over a time (then
// holding), or a list of voltages of which each sampling the ADC starts takes the next (the
// last holds).
namespace {

Device& attach_analog(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  auto volts_of = [](const std::string& text) {
    const double v = parse_number(text);
    if (!std::isfinite(v) || v < 0) refuse("'" + text + "' is no voltage (a finite number of volts, 0 or more)");
    return v;
  };
  const auto fixed = a.take_optional("volts"), from = a.take_optional("from"), values = a.take_optional("values");
  if ((fixed ? 1 : 0) + (from ? 1 : 0) + (values ? 1 : 0) != 1)
    refuse("an analog source takes one of volts=V, from=V,to=V,over=TIME or values=V/V/...");
  AnalogSource::Waveform waveform;
  if (fixed) {
    const double v = volts_of(*fixed);
    waveform = [v](double) { return v; };
  } else if (from) {
    const double start = volts_of(*from), end = volts_of(a.take("to"));
    const double over = b.clock().seconds(a.time(b.clock(), "over"));
    if (over <= 0) refuse("a ramp takes a time over=TIME longer than 0");
    waveform = [start, end, over](double t) { return t >= over ? end : start + (end - start) * t / over; };
  } else {
    std::vector<double> list;
    for (size_t at = 0;;) {
      const size_t slash = values->find('/', at);
      list.push_back(volts_of(values->substr(at, slash - at)));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    // One voltage per sampling the ADC starts from now on (a routine switching it on for
    // each sample it takes); the first until the first start, the last one holding.
    const Adc& adc = b.chip().adc();
    const uint64_t before = adc.sequences_started();
    waveform = [&adc, before, list = std::move(list)](double) {
      const uint64_t started = adc.sequences_started() - before;
      return list[std::min<uint64_t>(started == 0 ? 0 : started - 1, list.size() - 1)];
    };
  }
  a.finish();
  return b.add_device<AnalogSource>(b.clock(), pin, std::move(waveform));
}

}  // namespace

namespace kinds {
extern const DeviceKind analog{
    "analog", "pin=PIN,volts=V|from=V,to=V,over=TIME|values=V/V/...", "analog:pin=RB12,values=1.0/1.65/3.3",
    "presents a voltage to a pin's analog input: fixed, a ramp from one voltage to another over a time (then "
    "holding it), or a list of which each sampling the ADC starts (a routine switching it on) takes the next (the last one holds)",
    attach_analog};
}  // namespace kinds

}  // namespace mxr::bench
