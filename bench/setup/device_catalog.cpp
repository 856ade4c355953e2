#include "bench/setup/device_catalog.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "bench/engines/machine.hpp"
#include "bench/devices/analog_source.hpp"
#include "bench/devices/dht11_sensor.hpp"
#include "bench/setup/display_kinds.hpp"
#include "bench/devices/held_level.hpp"
#include "bench/devices/led_chain.hpp"
#include "bench/devices/level_pattern.hpp"
#include "bench/devices/nec_sender.hpp"
#include "bench/devices/ps2_device.hpp"
#include "bench/devices/spi_receiver.hpp"

namespace mxr::bench {

namespace {

[[noreturn]] void bad(const std::string& message) { throw std::invalid_argument(message); }

Device& attach_level(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const bool high = a.level("level");
  a.finish();
  b.host().make_input(pin);  // as the host sets up a pin it reads
  return b.add_device<HeldLevel>(b.clock(), pin, high);
}

Device& attach_pattern(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  std::vector<LevelPattern::Step> steps;
  for (const std::string& item : a.take_items()) {
    const size_t at = item.find('@');
    if (at == std::string::npos) bad("a step is LEVEL@TIME, not '" + item + "'");
    steps.push_back({parse_time(b.clock(), item.substr(at + 1)), parse_drive(item.substr(0, at))});
  }
  a.finish();
  if (steps.empty()) bad("a pattern needs at least one step LEVEL@TIME");
  b.host().make_input(pin);
  return b.add_device<LevelPattern>(b.clock(), pin, std::move(steps));
}

// A fixed voltage, a ramp from one voltage to another over a time (then holding), or a
// list of voltages of which each sampling the ADC starts takes the next (the last holds).
Device& attach_analog(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  auto volts_of = [](const std::string& text) {
    const double v = parse_number(text);
    if (!std::isfinite(v) || v < 0) bad("'" + text + "' is no voltage (a finite number of volts, 0 or more)");
    return v;
  };
  const auto fixed = a.take_optional("volts"), from = a.take_optional("from"), values = a.take_optional("values");
  if ((fixed ? 1 : 0) + (from ? 1 : 0) + (values ? 1 : 0) != 1)
    bad("an analog source takes one of volts=V, from=V,to=V,over=TIME or values=V/V/...");
  AnalogSource::Waveform waveform;
  if (fixed) {
    const double v = volts_of(*fixed);
    waveform = [v](double) { return v; };
  } else if (from) {
    const double start = volts_of(*from), end = volts_of(a.take("to"));
    const double over = b.clock().seconds(a.time(b.clock(), "over"));
    if (over <= 0) bad("a ramp takes a time over=TIME longer than 0");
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

// An optional setting's number or time, or the kind's default.
double number_or(DeviceArgs& a, const std::string& key, double otherwise) {
  const auto v = a.take_optional(key);
  return v ? parse_number(*v) : otherwise;
}
unsigned whole_or(DeviceArgs& a, const std::string& key, unsigned otherwise, unsigned most) {
  const double v = number_or(a, key, otherwise);
  if (v < 0 || v > most || v != std::floor(v)) bad(key + " is a whole number 0 to " + std::to_string(most));
  return static_cast<unsigned>(v);
}
double us_or(DeviceArgs& a, const Clock& clock, const std::string& key, double otherwise) {
  const auto v = a.take_optional(key);
  return v ? clock.microseconds(parse_time(clock, *v)) : otherwise;
}
std::vector<uint8_t> hex_or_none(DeviceArgs& a, const std::string& key) {
  const std::string t = a.take_optional(key).value_or("");
  if (t.size() % 2 != 0 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    bad(key + " is bytes as hex digit pairs, not '" + t + "'");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(t.substr(i, 2), nullptr, 16)));
  return out;
}
std::string choice(DeviceArgs& a, const std::string& key, std::initializer_list<const char*> choices) {
  const std::string v = a.take_optional(key).value_or(*choices.begin());
  for (const char* c : choices)
    if (v == c) return v;
  std::string all;
  for (const char* c : choices) all += (all.empty() ? "" : ", ") + std::string(c);
  bad(key + " is one of " + all + ", not '" + v + "'");
}

Device& attach_nec(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  NecSender::Options o;
  if (auto bytes = hex_or_none(a, "bytes"); !bytes.empty()) {
    if (bytes.size() != 4) bad("bytes are the frame's four bytes, eight hex digits");
    if (a.take_optional("address") || a.take_optional("command"))
      bad("bytes give the whole frame: address and command are for a frame built from them, not both");
    std::copy(bytes.begin(), bytes.end(), o.bytes.begin());
  } else {
    o.bytes = NecSender::frame_bytes(static_cast<uint8_t>(whole_or(a, "address", 0, 255)),
                                     static_cast<uint8_t>(whole_or(a, "command", 0, 255)));
  }
  o.full_frame = choice(a, "frame", {"full", "repeat"}) == "full";
  o.repeats = whole_or(a, "repeats", 0, 100);
  o.error_percent = number_or(a, "error", 0);
  // Every mark and space that much longer: -100 % would leave none, and past +100 % no
  // receiver could take the frame for NEC.
  if (!(o.error_percent > -100 && o.error_percent <= 100)) bad("error is a percentage above -100 and up to 100");
  o.stop_after_bits = whole_or(a, "bits", 32, 32);
  o.call_into_us = us_or(a, b.clock(), "into", o.call_into_us);
  a.finish();
  if (o.call_into_us >= 9000) bad("into is a time inside the 9 ms leader mark");
  b.host().make_input(pin);
  return b.add_device<NecSender>(b.clock(), pin, o);
}

Device& attach_ps2(Machine& b, DeviceArgs& a) {
  Pin& clk = a.pin(b, "clk");
  Pin& data = a.pin(b, "data");
  Ps2Device::Options o;
  o.bytes = hex_or_none(a, "bytes");
  o.clock_khz = number_or(a, "khz", o.clock_khz);
  if (o.clock_khz < Ps2Device::kSlowestKhz || o.clock_khz > Ps2Device::kFastestKhz)
    bad("khz is a PS/2 clock rate, 10 to 16.7");
  o.gap_us = us_or(a, b.clock(), "gap", o.gap_us);
  o.start_us = us_or(a, b.clock(), "start", o.start_us);
  o.wrong_parity = choice(a, "parity", {"odd", "wrong"}) == "wrong";
  a.finish();
  b.host().make_input(clk);
  b.host().make_input(data);
  return b.add_device<Ps2Device>(b.clock(), clk, data, o);
}

Device& attach_leds(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const unsigned count = whole_or(a, "count", 8, 4096);
  LedChain::Timing t;
  auto window = [&](const std::string& key, LedChain::Window w) {
    const auto v = a.take_optional(key);
    if (!v) return w;
    const size_t dash = v->find('-');
    if (dash == std::string::npos) bad(key + " is MIN-MAX in ns, not '" + *v + "'");
    w = {parse_number(v->substr(0, dash)), parse_number(v->substr(dash + 1))};
    if (w.min_ns > w.max_ns) bad(key + " runs from its minimum to its maximum");
    return w;
  };
  t.t0h = window("t0h", t.t0h);
  t.t0l = window("t0l", t.t0l);
  t.t1h = window("t1h", t.t1h);
  t.t1l = window("t1l", t.t1l);
  t.latch_us = us_or(a, b.clock(), "latch", t.latch_us);
  a.finish();
  b.host().make_output(pin);  // its latch is low: the line idles low
  return b.add_device<LedChain>(b.clock(), pin, count, t);
}

Device& attach_dht11(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  Dht11Sensor::Options o;
  o.humidity = static_cast<uint8_t>(whole_or(a, "humidity", o.humidity, 255));
  o.temperature = static_cast<uint8_t>(whole_or(a, "temperature", o.temperature, 255));
  const std::string fault = choice(a, "fault", {"none", "absent", "stuck", "stop"});
  o.fault = fault == "absent" ? Dht11Sensor::Fault::Absent
            : fault == "stuck" ? Dht11Sensor::Fault::StuckLow
            : fault == "stop"  ? Dht11Sensor::Fault::StopsMidway
                               : Dht11Sensor::Fault::None;
  o.stop_after_bits = whole_or(a, "stop", o.stop_after_bits, 39);
  a.finish();
  b.host().make_input(pin);
  auto& sensor = b.add_device<Dht11Sensor>(b.clock(), pin, o);
  // The host's start signal: after 1 ms idle the line held low for 18 ms, then let go; the
  // call follows at once.
  const uint64_t low = b.clock().now() + b.clock().cycles_in_us(1000);
  const uint64_t release = low + b.clock().cycles_in_us(o.start_low_ms * 1000);
  b.add_device<LevelPattern>(b.clock(), pin,
                             std::vector<LevelPattern::Step>{{low - b.clock().now(), Drive::Low},
                                                             {release - b.clock().now(), Drive::Off}});
  sensor.call_after_start_signal(release);
  return sensor;
}

Device& attach_spi(Machine& b, DeviceArgs& a) {
  Pin& clk = a.pin(b, "clk");
  Pin& data = a.pin(b, "data");
  SpiReceiver::Options o;
  o.mode = whole_or(a, "mode", 0, 3);
  o.msb_first = choice(a, "order", {"msb", "lsb"}) == "msb";
  a.finish();
  b.host().make_output(clk, SpiReceiver::idle_level(o.mode));  // before the receiver listens
  if (&data != &clk) b.host().make_output(data, false);
  return b.add_device<SpiReceiver>(b.clock(), clk, data, o);
}

constexpr DeviceKind kKinds[] = {
    {"level", "pin=PIN,level=0|1", "level:pin=RB5,level=0",
     "holds a pin low or high (the host makes the pin a digital input)", attach_level},
    {"pattern", "pin=PIN,LEVEL@TIME,...", "pattern:pin=RB7,0@0us,1@100us,z@1ms",
     "drives a pin to each LEVEL (0, 1, or z to let go) at its TIME after the device is attached "
     "(the host makes the pin a digital input)",
     attach_pattern},
    {"analog", "pin=PIN,volts=V|from=V,to=V,over=TIME|values=V/V/...", "analog:pin=RB12,values=1.0/1.65/3.3",
     "presents a voltage to a pin's analog input: fixed, a ramp from one voltage to another over a time (then "
     "holding it), or a list of which each sampling the ADC starts (a routine switching it on) takes the next (the last one holds)",
     attach_analog},
    {"dcs-spi", "cs=PIN,dc=PIN[,width=N,height=N][,sck=FREQ]", "dcs-spi:cs=RB7,dc=RB8",
     "a display controller on SPI1 (SCK RB14, SDO RB13) with chip select and D/C on the given pins and a "
     "panel of the host's resolution unless given; the host runs SPI1 at SCK = FREQ or the fastest below it "
     "(PBCLK / 4 unless given); --png saves the panel",
     attach_dcs_spi},
    {"dcs-bus", "[width=N,height=N]", "dcs-bus:width=320,height=240",
     "a display controller on the 8-bit bus (44-pin: RC0-RC7 data, RC8 D/C, RC9 write strobe) with a "
     "panel of the host's resolution unless given; --png saves the panel",
     attach_dcs_bus},
    {"word", "", "word:", "records the 16-bit word on RC0-RC9, RA2, RA3, RA7-RA10 (44-pin) after every change",
     attach_word},
    {"camera",
     "[image=FILE.png|width=N,height=N][,format=rgb565|rgb565le|yuv422][,pclk=FREQ][,hblank=N][,vblank=N]"
     "[,lines=N][,start=blank|frame][,stall=N]",
     "camera:pclk=500kHz,format=rgb565",
     "a camera on RA0 (frame sync), RC8 (line valid), RC9 (pixel clock), RC0-RC7 (44-pin): an image or a "
     "test pattern (160 x 120 unless given), pixel clock 1MHz unless given, hblank and vblank in pixel clock "
     "periods (16, 64), lines of the image per frame; start=frame starts in the middle of a frame; "
     "stall=N stops after N bytes",
     attach_camera},
    {"nec", "pin=PIN[,address=N,command=N|bytes=HEX8][,frame=repeat][,repeats=N][,error=PERCENT][,bits=N][,into=TIME]",
     "nec:pin=RB5,address=4,command=8",
     "an NEC remote at a receiver output (open collector, pulled up): one frame from address and command "
     "(each 0 unless given) or four raw bytes, or a repeat frame; REPEATS repeat frames 108 ms apart; every "
     "mark and space ERROR percent longer (above -100 to 100); only the first BITS data bits; the call starts INTO the 9 ms leader mark (1ms)",
     attach_nec},
    {"ps2", "clk=PIN,data=PIN[,bytes=HEX][,khz=F][,gap=TIME][,start=TIME][,parity=wrong]",
     "ps2:clk=RB8,data=RB7,bytes=E075",
     "a PS/2 device on open-drain lines sending one packet (no bytes: silent), clock 10 to 16.7 kHz "
     "(12.5), GAP between bytes (500us), the first START after attaching (1ms), odd parity or a wrong one",
     attach_ps2},
    {"leds", "pin=PIN[,count=N][,latch=TIME][,t0h=MIN-MAX][,t0l=..][,t1h=..][,t1l=..]", "leds:pin=RB5,count=3",
     "a chain of COUNT addressable LEDs (8) on an output pin, reading pulses against WS2812B windows (ns) "
     "and latching after LATCH low (50us); prints the colours latched and any pulse outside its window",
     attach_leds},
    {"dht11", "pin=PIN[,humidity=N][,temperature=N][,fault=absent|stuck|stop][,stop=BITS]", "dht11:pin=RB5",
     "a DHT11 sensor (pulled up) answering the host's start signal, which the host sends first (18 ms low); "
     "absent, holding the line low, or stopping after BITS bits (20)",
     attach_dht11},
    {"spi", "clk=PIN,data=PIN[,mode=0..3][,order=msb|lsb]", "spi:clk=RB6,data=RB5,mode=0",
     "an SPI receiver sampling data on its mode's clock edge; the host makes both pins outputs, the clock "
     "at the mode's idle level; prints the bits and bytes received",
     attach_spi},
};

}  // namespace

DeviceArgs::DeviceArgs(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string item(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) bad("an empty item");
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      items_.push_back(item);
    } else if (!settings_.emplace(item.substr(0, eq), item.substr(eq + 1)).second) {
      bad("'" + item.substr(0, eq) + "' is given twice");
    }
  }
}

std::string DeviceArgs::take(const std::string& key) {
  auto value = take_optional(key);
  if (!value) bad("'" + key + "=' is missing");
  return *value;
}

std::optional<std::string> DeviceArgs::take_optional(const std::string& key) {
  auto it = settings_.find(key);
  if (it == settings_.end()) return std::nullopt;
  std::string value = it->second;
  settings_.erase(it);
  return value;
}

std::vector<std::string> DeviceArgs::take_items() { return std::exchange(items_, {}); }

void DeviceArgs::finish() const {
  if (!settings_.empty()) bad("unknown setting '" + settings_.begin()->first + "'");
  if (!items_.empty()) bad("unexpected '" + items_.front() + "'");
}

Pin& DeviceArgs::pin(Machine& machine, const std::string& key) { return parse_pin(machine, take(key)); }

bool DeviceArgs::level(const std::string& key) {
  const std::string v = take(key);
  if (v != "0" && v != "1") bad(key + " is 0 or 1, not '" + v + "'");
  return v == "1";
}

uint64_t DeviceArgs::time(const Clock& clock, const std::string& key) { return parse_time(clock, take(key)); }

double DeviceArgs::number(const std::string& key) { return parse_number(take(key)); }

Pin& parse_pin(Machine& machine, const std::string& text) {
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 3) {
    Pin* pin = machine.chip().ports().at(std::stoi(text));
    if (pin == nullptr)
      bad("physical pin " + text + " of the " + std::string(pinout_name(machine.chip().pinout())) +
          " package is no port pin");
    return *pin;
  }
  return machine.pin(text);
}

double parse_number(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v)) bad("'" + text + "' is no number");
  return v;
}

uint64_t parse_time(const Clock& clock, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  const double scale = unit == "ns" ? 1e-3 : unit == "us" ? 1.0 : unit == "ms" ? 1e3 : unit == "s" ? 1e6 : 0;
  if (text.empty() || end == text.c_str() || !std::isfinite(v) || v < 0 || (scale == 0 && unit != "c"))
    bad("'" + text + "' is no time (a number and ns, us, ms, s, or c for cycles)");
  constexpr double kLongest = 1e15;  // cycles: over 200 days at 50 MHz
  const double cycles = unit == "c" ? v : v * scale * clock.sysclk_hz() / 1e6;
  if (cycles > kLongest) bad("'" + text + "' is longer than the bench can count");
  if (unit == "c") {
    if (v != std::floor(v)) bad("'" + text + "' is no whole number of cycles");
    return static_cast<uint64_t>(v);
  }
  return clock.cycles_in_us(v * scale);
}

Drive parse_drive(const std::string& text) {
  if (text == "0") return Drive::Low;
  if (text == "1") return Drive::High;
  if (text == "z") return Drive::Off;
  bad("a level is 0, 1 or z, not '" + text + "'");
}

std::span<const DeviceKind> device_kinds() { return kKinds; }

Device& attach_device(Machine& machine, std::string_view text) {
  const size_t colon = text.find(':');
  const std::string name(text.substr(0, colon));
  for (const DeviceKind& kind : kKinds)
    if (kind.name == name) {
      DeviceArgs args(colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1));
      return kind.attach(machine, args);
    }
  std::string known;
  for (const DeviceKind& kind : kKinds) known += (known.empty() ? "" : ", ") + std::string(kind.name);
  bad("unknown device kind '" + name + "' (known: " + known + ")");
}

}  // namespace mxr::bench
