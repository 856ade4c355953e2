// The protocol family as the host side knows it: pins given as a port and a bit, Timer 1
// as the time base, and devices on those pins that may be stuck, absent or noisy.
#include "routines/description/families.hpp"

#include <cstring>
#include <limits>

#include "routines/platform/contract/pinout.hpp"
#include "routines/platform/contract/registers.hpp"
#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

// A port pin of a protocol argument; crossing into a port or bit the chip lacks is a limit.
struct PortPin {
  char port;
  unsigned bit;
};

PortPin any_port_pin(Gen& g, Case& c) {
  PortPin p{static_cast<char>('A' + g.range(0, 2)), static_cast<unsigned>(g.range(0, 15))};
  for (int tries = 0; (tries < 20 || !c.stops_allowed()) && pinout::physical_pin(c.pinout, p.port, p.bit) == 0; ++tries)
    p = {static_cast<char>('A' + g.range(0, 2)), static_cast<unsigned>(g.range(0, 15))};
  if (pinout::physical_pin(c.pinout, p.port, p.bit) == 0 || (c.inside && c.stops_allowed() && g.chance(0.03))) {
    p.bit = static_cast<unsigned>(g.range(16, 31));  // no port has pins 16 to 31
    c.cross("the pin is one the chip has", {Ending::FenceStop});
  }
  return p;
}

// A port code (1 B, 2 C, anything else A), compared whole or by its low word.
int64_t port_code(Gen& g, char port, bool low_word_only) {
  if (port == 'B' || port == 'C') {
    const int64_t code = port == 'B' ? 1 : 2;
    return low_word_only && g.chance(0.3) ? static_cast<int64_t>(g.bits() << 32) | code : code;
  }
  const int64_t code = g.pick(std::vector<int64_t>{0, 3, -1, 255});
  return !low_word_only && g.chance(0.3) ? (int64_t{1} << 32) | 1 : code;  // 2^32 + 1 is A
}

// A pin argument: its low 5 bits are the bit.
int64_t pin_number(Gen& g, unsigned bit) {
  return g.chance(0.3) ? static_cast<int64_t>((g.bits() & ~uint64_t{31}) | bit) : bit;
}

// A port index (0 A, 1 B, 2 C); one beyond port C is a limit the routine refuses.
int64_t port_index(Gen& g, Case& c, char port) {
  if (c.inside && g.chance(0.03)) {
    c.cross("a port index above 2 returns 0 and touches nothing", {});
    return g.range(3, std::numeric_limits<int32_t>::max());
  }
  return g.with_high_word(port - 'A');
}

void gen_nec(Gen& g, Case& c) {
  const PortPin p = any_port_pin(g, c);
  c.args = {int_value(port_code(g, p.port, false)), int_value(pin_number(g, p.bit))};
  pick_lines(g, c, {{p.port, p.bit}}, 22500 * (g.chance(0.5) ? 1 : 4), 0.12);  // 562.5 us at 40 MHz
}

void gen_ps2(Gen& g, Case& c) {
  const PortPin data = any_port_pin(g, c), clock = any_port_pin(g, c);
  int64_t cpu = g.range(1, 524), msec = g.range(0, std::max<int64_t>(0, 2000 / cpu));
  if (c.inside && c.stops_allowed() && g.chance(0.02)) {
    cpu = g.range(525, 2000);
    msec = g.range(0, 2);
    c.cross("cpu at most 524, so that a start window fits Timer 1", {Ending::Hang});
  }
  size_t room = 3;
  if (c.inside && c.stops_allowed() && g.chance(0.04)) {
    room = static_cast<size_t>(g.range(0, 2));
    c.cross("d has room for three bytes", {Ending::FenceStop});
  }
  c.args = {counted(static_cast<uint8_t>(g.bits()), random_bytes(g, room + static_cast<size_t>(g.small(4)) * (room == 3)), true),
            int_value(g.with_high_word(static_cast<int32_t>(msec))),
            int_value(cpu),
            int_value(port_index(g, c, data.port)),
            int_value(pin_number(g, data.bit)),
            int_value(port_index(g, c, clock.port)),
            int_value(pin_number(g, clock.bit))};
  pick_lines(g, c, {{data.port, data.bit}, {clock.port, clock.bit}}, 1600, 0.12);  // 40 us at 40 MHz
}

void gen_pulses(Gen& g, Case& c) {
  const PortPin p = any_port_pin(g, c);
  const int64_t n = g.range(-3, g.chance(0.3) ? 40 : 30);
  const auto count = static_cast<size_t>(std::max<int64_t>(n, 0));
  std::vector<int64_t> colours(count);
  for (auto& v : colours) v = g.any_int();
  size_t scratch = 24 * count + static_cast<size_t>(g.small(8));
  if (c.inside && c.stops_allowed() && count > 0 && g.chance(0.05)) {
    if (g.chance(0.5)) {
      scratch = static_cast<size_t>(g.range(0, 24 * static_cast<int64_t>(count) - 1));
      c.cross("sarray holds 24 bytes per LED", {Ending::FenceStop});
    } else {
      colours.resize(count - 1);
      c.cross("parray holds numleds colours", {Ending::FenceStop});
    }
  }
  c.args = {int_value(n), int_value(port_code(g, p.port, false)), int_value(pin_number(g, p.bit)),
            int_array(colours), area(std::vector<uint8_t>(scratch, 0xA5), true)};
  if (g.chance(0.2)) {
    c.device = DeviceState::Timer4Stopped;
    c.timer4_count = static_cast<uint32_t>(g.range(0, 40000));
  }
}

void gen_dht11(Gen& g, Case& c) {
  const PortPin p = any_port_pin(g, c);
  size_t entries = 41 + static_cast<size_t>(g.small(4));
  if (c.inside && c.stops_allowed() && g.chance(0.04)) {
    entries = static_cast<size_t>(g.range(0, 40));
    c.cross("log holds 41 entries", {Ending::FenceStop});
  }
  std::vector<int64_t> log(entries);
  for (auto& v : log) v = g.any_int();
  c.args = {int_value(port_code(g, p.port, true)), int_value(pin_number(g, p.bit)), int_array(log, true)};
  // A line that stays high costs the whole 60000-tick first wait at 1:256 (15 million
  // cycles): those states are kept rare.
  pick_lines(g, c, {{p.port, p.bit}}, 2000, 0.03);  // 50 us at 40 MHz
}

void gen_sspi(Gen& g, Case& c) {
  const PortPin data = any_port_pin(g, c), clock = any_port_pin(g, c);
  const auto length = static_cast<uint8_t>(g.small(255));
  size_t room = length;
  if (c.inside && c.stops_allowed() && length > 0 && g.chance(0.05)) {
    room = static_cast<size_t>(g.range(0, length - 1));
    c.cross("a string holds its length byte's count of bytes", {Ending::FenceStop});
  }
  c.args = {any_int_value(g),
            int_value(port_index(g, c, data.port)),
            int_value(pin_number(g, data.bit)),
            int_value(port_index(g, c, clock.port)),
            int_value(pin_number(g, clock.bit)),
            counted(length, random_bytes(g, room))};
}

// Pulses leaves Timer 4 as the host left it: running (restarted after a train that stopped
// it), or stopped at its count.
std::string timer4_as_described(const RegisterReader& read, const Case& c) {
  const bool on = c.device != DeviceState::Timer4Stopped;
  const bool is_on = sfr::T4CON::ON.of(read(sfr::T4CON::address)) != 0;
  if (is_on != on) return on ? "Timer 4 was left stopped" : "Timer 4 was started";
  if (!on && read(sfr::TMR4::address) != c.timer4_count) return "the stopped Timer 4's count changed";
  return {};
}

Description protocol(std::string name, void (*gen)(Gen&, Case&), Example example, bool lines = true) {
  Description d;
  d.routine = std::move(name);
  d.generate = gen;
  d.example = std::move(example);
  if (lines) d.devices = kLineStates;
  return d;
}

}  // namespace

std::vector<Description> protocols_descriptions() {
  Description pulses = protocol("Pulses", gen_pulses,
                                {{"2", "1", "5", "[0x102030,0xFF00FF]", "z:48"}, {}, {}, {"leds:pin=RB5,count=2"}},
                                false);
  pulses.devices = {DeviceState::Working, DeviceState::Timer4Stopped};
  pulses.end_state = timer4_as_described;
  pulses.instruction_limit = Description::kUnendingWaitLimit;
  return {
      protocol("NECreceive", gen_nec, {{"1", "5"}, {}, {}, {"nec:pin=RB5,address=4,command=8"}}),
      protocol("ps2", gen_ps2, {{"x:000000", "10", "40", "1", "7", "1", "8"}, {}, {}, {"ps2:clk=RB8,data=RB7,bytes=E075"}}),
      pulses,
      protocol("dht11conv", gen_dht11,
               {{"1", "5", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
                {}, {}, {"dht11:pin=RB5"}}),
      protocol("sspi", gen_sspi, {{"1", "1", "5", "1", "6", "x:01A5"}, {}, {}, {"spi:clk=RB6,data=RB5,mode=0"}}, false),
  };
}

}  // namespace mxr::describe
