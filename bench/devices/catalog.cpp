/*
 * Turns a device spec such as "level:pin=RB5,level=0" into a device attached to a bench.
 * attach_device matches the text before the first colon with a name in kKinds, splits the rest
 * into a DeviceArgs and passes that to the kind's attach function. The attach functions take the
 * arguments they know out of it and then call finish, which refuses whatever is left, so a
 * misspelt key is an error rather than ignored. Malformed text is reported by throwing
 * std::invalid_argument through bad.
 */
#include "catalog.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "bench.hpp"
#include "display_kinds.hpp"
#include "held_level.hpp"
#include "level_pattern.hpp"

namespace mxr::bench {

namespace {

// Being noreturn lets parse_drive and attach_device end in a call to it without a return value.
[[noreturn]] void bad(const std::string& message) { throw std::invalid_argument(message); }

// The arguments are read and finish has run before the pin's mode is changed, so a spec refused
// for its arguments leaves the pin as it was.
Device& attach_level(Bench& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const bool high = a.level("level");
  a.finish();
  b.set_digital(pin.name(), Port::Mode::Input);  // as the host sets up a pin it reads
  return b.add_device<HeldLevel>(b.clock(), pin, high);
}

// Steps keep the order in which they are written; nothing here sorts them by time.
Device& attach_pattern(Bench& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  std::vector<LevelPattern::Step> steps;
  for (const std::string& item : a.take_items()) {
    // "z@1ms" splits into the level "z" and the time "1ms"; with nothing after the '@', parse_time
    // refuses the empty text.
    const size_t at = item.find('@');
    if (at == std::string::npos) bad("a step is LEVEL@TIME, not '" + item + "'");
    steps.push_back({parse_time(b.clock(), item.substr(at + 1)), parse_drive(item.substr(0, at))});
  }
  // Must follow take_items, or finish would refuse the steps themselves as unexpected items.
  a.finish();
  if (steps.empty()) bad("a pattern needs at least one step LEVEL@TIME");
  b.set_digital(pin.name(), Port::Mode::Input);
  return b.add_device<LevelPattern>(b.clock(), pin, std::move(steps));
}

// Unlike the two kinds above, this one does not set the pin's mode.
Device& attach_analog(Bench& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const double volts = a.number("volts");
  a.finish();
  return b.add_device<AnalogSource>(b.clock(), pin, volts);
}

// The first entry with a matching name wins, so names must be unique; the order here is also the
// order in the unknown-kind message.
constexpr DeviceKind kKinds[] = {
    {"level", "pin=PIN,level=0|1", "level:pin=RB5,level=0",
     "holds a pin low or high (the host makes the pin a digital input)", attach_level},
    {"pattern", "pin=PIN,LEVEL@TIME,...", "pattern:pin=RB7,0@0us,1@100us,z@1ms",
     "drives a pin to each LEVEL (0, 1, or z to let go) at its TIME after the device is attached "
     "(the host makes the pin a digital input)",
     attach_pattern},
    {"analog", "pin=PIN,volts=V", "analog:pin=RB12,volts=1.65", "presents a voltage to a pin's analog input",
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
};

}  // namespace

// Splits at commas: "pin=RB7,0@0us,1@100us" gives the setting pin = RB7 and the items "0@0us" and
// "1@100us", in that order. Empty text gives neither.
DeviceArgs::DeviceArgs(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string item(text.substr(0, comma));
    // After a trailing comma the text is empty and the loop ends, so that comma is accepted, while
    // a leading or doubled one gives an empty item.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) bad("an empty item");
    // Only the first '=' separates, so a value may contain more of them.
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

// Taking a setting also removes it, which is how finish can tell the unknown ones; a key can
// therefore be taken only once.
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

Pin& DeviceArgs::pin(Bench& bench, const std::string& key) { return parse_pin(bench, take(key)); }

bool DeviceArgs::level(const std::string& key) {
  const std::string v = take(key);
  if (v != "0" && v != "1") bad(key + " is 0 or 1, not '" + v + "'");
  return v == "1";
}

uint64_t DeviceArgs::time(const Clock& clock, const std::string& key) { return parse_time(clock, take(key)); }

double DeviceArgs::number(const std::string& key) { return parse_number(take(key)); }

// One to three digits are a physical pin number of the package; any other text goes to the bench
// as a pin name.
Pin& parse_pin(Bench& bench, const std::string& text) {
  // The limit of three digits also keeps std::stoi within range.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 3) {
    Pin* pin = bench.chip().ports().at(std::stoi(text));
    if (pin == nullptr)
      bad("physical pin " + text + " of the " + std::string(pinout_name(bench.chip().pinout())) +
          " package is no port pin");
    return *pin;
  }
  return bench.pin(text);
}

double parse_number(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test because strtod then stops at the terminator, as it does after a
  // full number. strtod also accepts "inf" and "nan", hence isfinite.
  if (text.empty() || *end != '\0' || !std::isfinite(v)) bad("'" + text + "' is no number");
  return v;
}

uint64_t parse_time(const Clock& clock, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  // Microseconds per unit; 0 stands for both cycles and an unknown unit, which the next test tells
  // apart.
  const double scale = unit == "ns" ? 1e-3 : unit == "us" ? 1.0 : unit == "ms" ? 1e3 : unit == "s" ? 1e6 : 0;
  if (text.empty() || end == text.c_str() || !std::isfinite(v) || v < 0 || (scale == 0 && unit != "c"))
    bad("'" + text + "' is no time (a number and ns, us, ms, s, or c for cycles)");
  constexpr double kLongest = 1e15;  // cycles: over 200 days at 50 MHz
  // The size is checked as a double first, since converting one too large for uint64_t is
  // undefined. At 40 MHz, "100us" is 100 x 1.0 x 40e6 / 1e6 = 4000 cycles.
  const double cycles = unit == "c" ? v : v * scale * clock.sysclk_hz() / 1e6;
  if (cycles > kLongest) bad("'" + text + "' is longer than the bench can count");
  if (unit == "c") {
    // "2.5c" is refused, but "2.5us" is fine: its conversion to cycles is left to the clock.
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

// Without a colon the whole text is the name and the arguments are empty, so "word" and "word:"
// mean the same.
Device& attach_device(Bench& bench, std::string_view text) {
  const size_t colon = text.find(':');
  const std::string name(text.substr(0, colon));
  for (const DeviceKind& kind : kKinds)
    if (kind.name == name) {
      DeviceArgs args(colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1));
      return kind.attach(bench, args);
    }
  std::string known;
  for (const DeviceKind& kind : kKinds) known += (known.empty() ? "" : ", ") + std::string(kind.name);
  bad("unknown device kind '" + name + "' (known: " + known + ")");
}

}  // namespace mxr::bench
