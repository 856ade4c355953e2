#include "catalog.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "dht11_sensor.hpp"
#include "led_chain.hpp"
#include "level_pattern.hpp"
#include "nec_sender.hpp"
#include "ps2_device.hpp"
#include "spi_receiver.hpp"

namespace mxr::bench {

namespace {

constexpr std::string_view kSyntax =
    "devices (--device KIND:KEY=VALUE,...; pins by name, RB5; bytes as hex digits, 04FB08F7):\n"
    "  nec:pin=P[,address=N,command=N|bytes=HEX8][,repeats=N][,frame=repeat][,error=PERCENT]\n"
    "      [,bits=N][,into=US]   an NEC remote on a receiver output; the call starts INTO us\n"
    "                            into the leader mark (1000)\n"
    "  ps2:clk=P,data=P[,bytes=HEX][,khz=F][,gap=US][,start=US][,parity=wrong]\n"
    "                            a PS/2 device sending one packet (none: silent)\n"
    "  leds:pin=P[,count=N][,latch=US][,t0h=MIN-MAX,t0l=..,t1h=..,t1l=.. (ns)]\n"
    "                            an LED chain (WS2812B timing) on an output pin\n"
    "  dht11:pin=P[,humidity=N,temperature=N][,fault=absent|stuck|stop][,stop=BITS]\n"
    "                            a DHT11; the host sends its 18 ms start signal first\n"
    "  spi:clk=P,data=P[,mode=0..3][,order=msb|lsb]\n"
    "                            an SPI receiver; the host leaves the clock at its idle level\n";

// Port registers (datasheet section 11): one block per port 0x100 apart from port A's;
// ANSELx at +0x00, TRISx at +0x10, LATx at +0x30; CLR and SET companions at +4 and +8.
constexpr uint32_t kPortA = 0xBF886000, kPortStride = 0x100;
constexpr uint32_t kAnsel = 0x00, kTris = 0x10, kLat = 0x30, kClr = 0x4, kSet = 0x8;

// "RB5" -> the port block and the pin's mask.
std::pair<uint32_t, uint32_t> port_bit(const Pin& pin) {
  const std::string& n = pin.name();
  return {kPortA + kPortStride * static_cast<uint32_t>(n[1] - 'A'), 1u << std::stoi(n.substr(2))};
}

class Spec {
 public:
  Spec(std::string kind, std::string_view keys) : kind_(std::move(kind)) {
    while (!keys.empty()) {
      const size_t comma = keys.find(',');
      const std::string_view item = keys.substr(0, comma);
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos) fail("'" + std::string(item) + "' is no KEY=VALUE");
      values_[std::string(item.substr(0, eq))] = std::string(item.substr(eq + 1));
      keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
    }
  }
  [[noreturn]] void fail(const std::string& why) const { throw std::invalid_argument(kind_ + ": " + why); }
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  std::string text(const std::string& key, const std::string& otherwise) {
    used_.push_back(key);
    return has(key) ? values_.at(key) : otherwise;
  }
  Pin& pin(Bench& b, const std::string& key) {
    if (!has(key)) fail("needs " + key + "=PIN");
    try {
      return b.pin(text(key, ""));
    } catch (const std::invalid_argument& e) {
      fail(key + ": " + e.what());
    }
  }
  double number(const std::string& key, double otherwise) {
    const std::string t = text(key, "");
    if (t.empty()) return otherwise;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0') fail(key + ": '" + t + "' is no number");
    return v;
  }
  unsigned whole(const std::string& key, unsigned otherwise, unsigned most) {
    const double v = number(key, otherwise);
    if (v < 0 || v > most || v != static_cast<unsigned>(v)) fail(key + ": a whole number 0 to " + std::to_string(most));
    return static_cast<unsigned>(v);
  }
  std::vector<uint8_t> bytes(const std::string& key) {
    const std::string t = text(key, "");
    if (t.size() % 2 != 0 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      fail(key + ": '" + t + "' is no string of hex byte pairs");
    std::vector<uint8_t> out;
    for (size_t i = 0; i < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(t.substr(i, 2), nullptr, 16)));
    return out;
  }
  LedChain::Window window(const std::string& key, LedChain::Window otherwise) {
    const std::string t = text(key, "");
    if (t.empty()) return otherwise;
    const size_t dash = t.find('-');
    char* end1 = nullptr;
    char* end2 = nullptr;
    const std::string lo = t.substr(0, dash), hi = dash == std::string::npos ? "" : t.substr(dash + 1);
    LedChain::Window w{std::strtod(lo.c_str(), &end1), std::strtod(hi.c_str(), &end2)};
    if (lo.empty() || hi.empty() || *end1 || *end2 || w.min_ns > w.max_ns) fail(key + ": expected MIN-MAX in ns");
    return w;
  }
  // Every key given was one the kind knows.
  void check_all_used() const {
    for (const auto& [key, value] : values_) {
      bool known = false;
      for (const auto& u : used_) known = known || u == key;
      if (!known) fail("unknown key '" + key + "'");
    }
  }

 private:
  std::string kind_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> used_;
};

std::string hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char pair[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", bytes[i]);
    s += pair;
  }
  return s;
}

AttachedDevice attach_nec(Bench& b, Spec& s) {
  Pin& pin = s.pin(b, "pin");
  NecSender::Options o;
  if (s.has("bytes")) {
    const auto bytes = s.bytes("bytes");
    if (bytes.size() != 4) s.fail("bytes: four bytes, as eight hex digits");
    std::copy(bytes.begin(), bytes.end(), o.bytes.begin());
  } else {
    o.bytes = NecSender::frame_bytes(static_cast<uint8_t>(s.whole("address", 0, 255)),
                                     static_cast<uint8_t>(s.whole("command", 0, 255)));
  }
  const std::string frame = s.text("frame", "full");
  if (frame != "full" && frame != "repeat") s.fail("frame: full or repeat");
  o.full_frame = frame == "full";
  o.repeats = s.whole("repeats", 0, 100);
  o.error_percent = s.number("error", 0);
  o.stop_after_bits = s.whole("bits", 32, 32);
  const double into = s.number("into", 1000);
  if (into < 0 || into >= 9000) s.fail("into: 0 to 9000 us, inside the leader mark");
  host_sets_input(b, pin);
  auto& d = b.add_device<NecSender>(b.clock(), pin, o);
  AttachedDevice a{&d, d.start_cycle() + b.clock().cycles_in_us(into), 0, {}};
  a.report = [&d] {
    const auto& o = d.options();  // as far as the call's end
    std::string line = d.finished() ? "nec: sent " : "nec: sending ";
    if (o.full_frame) line += hex(o.bytes.data(), 4) + (o.stop_after_bits < 32 ? " (first " + std::to_string(o.stop_after_bits) + " bits)" : "");
    else line += "a repeat frame";
    if (o.repeats) line += " and " + std::to_string(o.repeats) + " repeat frames";
    return std::vector<std::string>{line};
  };
  return a;
}

AttachedDevice attach_ps2(Bench& b, Spec& s) {
  Pin& clk = s.pin(b, "clk");
  Pin& data = s.pin(b, "data");
  Ps2Device::Options o;
  o.bytes = s.bytes("bytes");
  o.clock_khz = s.number("khz", o.clock_khz);
  o.gap_us = s.number("gap", o.gap_us);
  o.start_us = s.number("start", o.start_us);
  const std::string parity = s.text("parity", "odd");
  if (parity != "odd" && parity != "wrong") s.fail("parity: odd or wrong");
  o.wrong_parity = parity == "wrong";
  host_sets_input(b, clk);
  host_sets_input(b, data);
  Ps2Device* d;
  try {
    d = &b.add_device<Ps2Device>(b.clock(), clk, data, o);
  } catch (const std::invalid_argument& e) {
    s.fail(e.what());
  }
  AttachedDevice a{d, b.clock().now(), 0, {}};
  a.report = [d] {
    std::vector<std::string> lines;
    for (const auto& f : d->sent())
      lines.push_back("ps2: sent " + hex(&f.byte, 1) + " (parity " + (f.parity ? "1" : "0") + ")");
    if (lines.empty()) lines.push_back("ps2: sent nothing");
    return lines;
  };
  return a;
}

AttachedDevice attach_leds(Bench& b, Spec& s) {
  Pin& pin = s.pin(b, "pin");
  const size_t count = s.whole("count", 8, 4096);
  LedChain::Timing t;
  t.t0h = s.window("t0h", t.t0h);
  t.t0l = s.window("t0l", t.t0l);
  t.t1h = s.window("t1h", t.t1h);
  t.t1l = s.window("t1l", t.t1l);
  t.latch_us = s.number("latch", t.latch_us);
  host_sets_output(b, pin, false);
  auto& d = b.add_device<LedChain>(b.clock(), pin, count, t);
  AttachedDevice a{&d, b.clock().now(), t.latch_us + 1, {}};
  a.report = [&d] {
    std::vector<std::string> lines;
    for (const auto& colours : d.latched()) {
      std::string line = "leds: latched";
      char v[8];
      for (uint32_t c : colours) {
        std::snprintf(v, sizeof v, " %06X", c);
        line += v;
      }
      lines.push_back(line);
    }
    if (lines.empty()) lines.push_back("leds: nothing latched");
    const auto& bad = d.violations();
    if (!bad.empty())
      lines.push_back("leds: pulses outside their windows: " + std::to_string(bad.size()) + ", the first " + bad[0].what());
    return lines;
  };
  return a;
}

AttachedDevice attach_dht11(Bench& b, Spec& s) {
  Pin& pin = s.pin(b, "pin");
  Dht11Sensor::Options o;
  o.humidity = static_cast<uint8_t>(s.whole("humidity", o.humidity, 255));
  o.temperature = static_cast<uint8_t>(s.whole("temperature", o.temperature, 255));
  const std::string fault = s.text("fault", "none");
  if (fault == "absent") o.fault = Dht11Sensor::Fault::Absent;
  else if (fault == "stuck") o.fault = Dht11Sensor::Fault::StuckLow;
  else if (fault == "stop") o.fault = Dht11Sensor::Fault::StopsMidway;
  else if (fault != "none") s.fail("fault: absent, stuck or stop");
  o.stop_after_bits = s.whole("stop", o.stop_after_bits, 39);
  host_sets_input(b, pin);
  auto& d = b.add_device<Dht11Sensor>(b.clock(), pin, o);
  // The host's start signal: after 1 ms idle, the line held low for 18 ms, then let go
  // just before the call.
  const uint64_t low = b.clock().cycles_in_us(1000);
  const uint64_t release = low + b.clock().cycles_in_us(o.start_low_ms * 1000);
  b.add_device<LevelPattern>(b.clock(), pin,
                             std::vector<LevelPattern::Step>{{low, Drive::Low}, {release, Drive::Off}});
  AttachedDevice a{&d, b.clock().now() + release, 0, {}};
  a.report = [&d] {
    if (!d.answered()) return std::vector<std::string>{"dht11: no answer"};
    const auto bytes = d.bytes();
    return std::vector<std::string>{"dht11: answered " + std::to_string(d.bits_sent()) + " of the 40 bits of " +
                                    hex(bytes.data(), 5)};
  };
  return a;
}

AttachedDevice attach_spi(Bench& b, Spec& s) {
  Pin& clk = s.pin(b, "clk");
  Pin& data = s.pin(b, "data");
  SpiReceiver::Options o;
  o.mode = s.whole("mode", 0, 3);
  const std::string order = s.text("order", "msb");
  if (order != "msb" && order != "lsb") s.fail("order: msb or lsb");
  o.msb_first = order == "msb";
  host_sets_output(b, clk, SpiReceiver::idle_level(o.mode));  // before the device listens
  if (&data != &clk) host_sets_output(b, data, false);
  auto& d = b.add_device<SpiReceiver>(b.clock(), clk, data, o);
  AttachedDevice a{&d, b.clock().now(), 0, {}};
  a.report = [&d] {
    const auto bytes = d.bytes();
    return std::vector<std::string>{"spi: received " + std::to_string(d.bits().size()) + " bits" +
                                    (bytes.empty() ? "" : ": " + hex(bytes.data(), bytes.size()))};
  };
  return a;
}

}  // namespace

void host_sets_output(Bench& b, Pin& pin, bool level) {
  const auto [port, bit] = port_bit(pin);
  SfrBus& sfr = b.chip().sfr();
  sfr.write32(port + kAnsel + kClr, bit);
  sfr.write32(port + kLat + (level ? kSet : kClr), bit);
  sfr.write32(port + kTris + kClr, bit);
}

void host_sets_input(Bench& b, Pin& pin) {
  const auto [port, bit] = port_bit(pin);
  SfrBus& sfr = b.chip().sfr();
  sfr.write32(port + kAnsel + kClr, bit);
  sfr.write32(port + kTris + kSet, bit);
}

std::string_view device_syntax() { return kSyntax; }

AttachedDevice attach_device(Bench& b, std::string_view spec) {
  const size_t colon = spec.find(':');
  const std::string kind(spec.substr(0, colon));
  Spec s(kind, colon == std::string_view::npos ? std::string_view{} : spec.substr(colon + 1));
  AttachedDevice a;
  if (kind == "nec") a = attach_nec(b, s);
  else if (kind == "ps2") a = attach_ps2(b, s);
  else if (kind == "leds") a = attach_leds(b, s);
  else if (kind == "dht11") a = attach_dht11(b, s);
  else if (kind == "spi") a = attach_spi(b, s);
  else throw std::invalid_argument("no device kind '" + kind + "' (nec, ps2, leds, dht11, spi)");
  s.check_all_used();
  return a;
}

}  // namespace mxr::bench
