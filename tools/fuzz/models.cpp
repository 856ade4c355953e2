#include "mxr/tools/fuzz/models.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "mxr/bench/chip/interrupts.hpp"
#include "mxr/routines/platform/contract/pinout.hpp"
#include "mxr/routines/platform/option_s.hpp"

namespace mxr::fuzz {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

uint32_t bit(bench::IrqSource s) { return 1u << s.bit; }  // IEC0 sources only

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp(v, kInt32Min, kInt32Max)); }

// n coordinates around one base, at most `span` from it, kept inside the 32-bit range so
// that the shape really is that small (a wrapped coordinate would span 2^32).
std::vector<int32_t> around(Gen& g, int n, int64_t span) {
  const int64_t base = g.base_coordinate();
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(clamp32(base + g.range(-span, span)));
  return v;
}

std::vector<uint8_t> random_bytes(Gen& g, size_t n) {
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g.bits());
  return b;
}

// Text bytes from a small alphabet, so that strings share prefixes and tie.
std::vector<uint8_t> text_bytes(Gen& g, size_t n) {
  if (g.chance(0.3)) return random_bytes(g, n);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g.pick(std::vector<int>{'A', 'B', 'a', 0x00, 0x80, 0xFF}));
  return b;
}

Value any_int_value(Gen& g, bool written = false) { return int_value(g.any_int(), written); }
Value coordinate(Gen& g, int32_t v) { return int_value(g.with_high_word(v)); }

// --- frame ---------------------------------------------------------------------------

void gen_none(Gen&, Case&) {}

void gen_mem(Gen& g, Case& c) { c.args = {any_int_value(g, true)}; }
void gen_float_read(Gen& g, Case& c) { c.args = {float_value(g.any_float())}; }
void gen_float_written(Gen& g, Case& c) { c.args = {float_value(g.any_float(), true)}; }
void gen_tvals(Gen& g, Case& c) { c.args = {float_value(g.any_float(), true), any_int_value(g)}; }
void gen_uword(Gen& g, Case& c) { c.args = {any_int_value(g)}; }

void gen_intconv(Gen& g, Case& c) {
  const auto length = static_cast<uint8_t>(g.chance(0.5) ? g.small(9) : g.small(255));
  size_t room = length;
  if (length > 0 && g.chance(0.1)) {
    room = static_cast<size_t>(g.range(0, length - 1));
    outside(c, "a string holds its length byte's count of bytes", {Outcome::FenceBreach});
  }
  c.args = {counted(length, random_bytes(g, room)), any_int_value(g)};
}

// --- graphics ------------------------------------------------------------------------

void gen_triangle(Gen& g, Case& c) {
  const auto ys = around(g, 3, g.small(600));
  const auto xs = g.chance(0.3) ? std::vector<int32_t>{static_cast<int32_t>(g.bits()),
                                                      static_cast<int32_t>(g.bits()),
                                                      static_cast<int32_t>(g.bits())}
                                : around(g, 3, g.small(2000));
  for (int i = 0; i < 3; ++i) {
    c.args.push_back(coordinate(g, xs[i]));
    c.args.push_back(coordinate(g, ys[i]));
  }
  const int64_t colour = g.colour();
  c.args.push_back(int_value(colour));
  c.args.push_back(int_value(g.chance(0.3) ? colour : g.colour()));
}

void gen_triangles(Gen& g, Case& c) {
  const auto n = static_cast<size_t>(g.small(12));
  std::vector<std::vector<int64_t>> arrays(7);
  for (size_t t = 0; t < n; ++t) {
    const auto ys = around(g, 3, g.small(300));
    const auto xs = around(g, 3, g.small(3000));
    for (int i = 0; i < 3; ++i) {
      arrays[2 * i].push_back(g.with_high_word(xs[i]));
      arrays[2 * i + 1].push_back(g.with_high_word(ys[i]));
    }
    arrays[6].push_back(g.colour());
  }
  int64_t count = g.range(0, static_cast<int64_t>(n));
  if (g.chance(0.15)) count = -g.range(1, std::numeric_limits<int64_t>::max());
  if (g.chance(0.1)) {
    count = g.chance(0.5) ? static_cast<int64_t>(n) + 1 + g.small(20)
                          : (int64_t{1} << 31) + g.range(0, int64_t{1} << 40);
    outside(c, "the seven arrays hold the count's number of elements", {Outcome::FenceBreach});
  }
  c.args.push_back(int_value(count));
  for (const auto& a : arrays) c.args.push_back(int_array(a));
}

void gen_ellipse(Gen& g, Case& c) {
  int64_t al, bl, fc;
  const int64_t colour = g.colour();
  switch (g.range(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3:  // an outline within the 32-bit bound
      fc = -1;
      al = g.range(-20, g.chance(0.2) ? 717 : 60);
      bl = g.range(-20, g.chance(0.2) ? 717 : 60);
      break;
    case 4:
    case 5:
    case 6:
    case 7:  // filled: al + 1 rings
      fc = g.chance(0.2) ? colour : g.colour();
      if (fc == -1) fc = 0;
      al = g.range(-5, g.chance(0.2) ? 40 : 16);
      bl = g.range(-5, g.chance(0.05) ? 717 : 60);
      break;
    case 8:  // semi-axes past 717: the 64-bit error terms draw them
      fc = -1;
      al = g.range(718, g.chance(0.1) ? 30000 : 3000);
      bl = g.range(0, 3000);
      if (g.chance(0.5)) std::swap(al, bl);
      outside(c, "semi-axes above 717 are computed in 64 bits", {});
      break;
    default:  // refused: a semi-axis of 2^20 or more (either sign), or al past 32 bits
      fc = g.chance(0.5) ? -1 : g.colour();
      al = g.range(-60, 60);
      bl = g.range(-60, 60);
      switch (g.range(0, 2)) {
        case 0: al = (g.chance(0.5) ? 1 : -1) * g.range(1 << 20, kInt32Max); break;
        case 1: bl = (g.chance(0.5) ? 1 : -1) * g.range(1 << 20, kInt32Max); break;
        default: al = (g.chance(0.5) ? 1 : -1) * g.range(kInt32Max + 1, int64_t{1} << 50); break;
      }
      outside(c, "a semi-axis of 2^20 or more, or al outside 32 bits, draws nothing", {});
  }
  const auto centre = around(g, 2, 0);
  c.args = {coordinate(g, centre[0]), coordinate(g, centre[1]), int_value(al), int_value(bl),
            int_value(colour), int_value(fc)};
}

void gen_bezier(Gen& g, Case& c) {
  const bool wild = g.chance(0.3);
  const auto points = around(g, 8, g.small(2000));
  for (int i = 0; i < 8; ++i) c.args.push_back(int_value(wild ? g.any_int() : g.with_high_word(points[i])));
  c.args.push_back(int_value(g.colour()));
}

void gen_fbezier(Gen& g, Case& c) {
  for (int i = 0; i < 8; ++i) c.args.push_back(float_value(g.any_float()));
  c.args.push_back(int_value(g.colour()));
}

void gen_wide_line(Gen& g, Case& c) {
  const auto start = around(g, 2, 0);
  int64_t x0 = start[0], y0 = start[1];
  const int64_t reach = g.chance(0.8) ? 40 : 160;
  int64_t x1 = clamp32(x0 + g.range(-reach, reach)), y1 = clamp32(y0 + g.range(-reach, reach));
  const int64_t length = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
  int64_t width = g.range(-3, std::max<int64_t>(1, 600 / length));
  if (g.chance(0.1)) width = -g.range(1, std::numeric_limits<int64_t>::max());  // converted whole
  if (c.inside && g.chance(0.003)) {  // the deltas wrap; a horizontal line takes its 2^32 steps
    x0 = kInt32Min + g.range(0, 5);
    x1 = kInt32Max - g.range(0, 5);
    if (g.chance(0.2)) y1 = y0;
    width = g.range(0, 2);
    outside(c, "the two points lie less than 2^31 apart", {Outcome::InstructionLimit});
  }
  const int64_t ffc = g.chance(0.5) ? g.pick(std::vector<int64_t>{0xFFFFFF, 0xFF, 0xFF00, 0xFF0000, 0x00FF00FF})
                                    : g.colour();
  const int64_t bbc = g.chance(0.2) ? ffc : g.colour();
  c.args = {coordinate(g, static_cast<int32_t>(x0)), coordinate(g, static_cast<int32_t>(y0)),
            coordinate(g, static_cast<int32_t>(x1)), coordinate(g, static_cast<int32_t>(y1)),
            int_value(width), int_value(ffc), int_value(bbc), any_int_value(g, true),
            any_int_value(g, true)};
}

// --- data ----------------------------------------------------------------------------

void gen_int_sort(Gen& g, Case& c) {
  const auto n = static_cast<size_t>(g.small(300));
  std::vector<int64_t> pool;
  for (int i = 0; i < 5; ++i) pool.push_back(g.any_int());
  std::vector<int64_t> values(n);
  for (auto& v : values) v = g.chance(0.3) ? g.pick(pool) : g.any_int();
  int64_t nn = g.range(-3, static_cast<int64_t>(n));
  if (g.chance(0.1)) nn = -g.range(1, kInt32Max);
  if (g.chance(0.08)) {
    nn = static_cast<int64_t>(n) + 1 + g.small(20);
    outside(c, "the array holds nn elements", {Outcome::FenceBreach});
  }
  c.args = {int_array(values, true), int_value(g.with_high_word(static_cast<int32_t>(nn)))};
}

void gen_stringsort(Gen& g, Case& c) {
  const auto maxlength = static_cast<int32_t>(g.chance(0.7) ? g.small(12) : g.small(255));
  const auto n = static_cast<int32_t>(g.small(16));
  const size_t stride = static_cast<size_t>(maxlength) + 1;
  int32_t nstring = static_cast<int32_t>(g.range(-2, n)), max = maxlength;
  const int64_t variant = g.range(0, 19);
  const bool long_lengths = variant == 0 && n > 0;
  std::vector<uint8_t> slots;
  for (int32_t k = 0; k < n; ++k) {
    auto length = static_cast<uint8_t>(g.range(0, maxlength));
    if (long_lengths) length = static_cast<uint8_t>(g.range(maxlength, 255));
    slots.push_back(length);
    const auto text = text_bytes(g, stride - 1);
    slots.insert(slots.end(), text.begin(), text.end());
  }
  if (long_lengths) {
    outside(c, "a slot's length byte above maxlength is read as maxlength", {});
  } else if (variant == 1) {
    max = static_cast<int32_t>(-g.range(1, kInt32Max));
    outside(c, "a negative maxlength sorts nothing", {});
  } else if (variant == 2) {
    nstring = n + 1 + static_cast<int32_t>(g.small(8));
    outside(c, "the array holds nstring slots of maxlength + 1 bytes", {Outcome::FenceBreach});
  }
  c.args = {area(slots, true), int_value(g.with_high_word(nstring)), int_value(g.with_high_word(max))};
}

void gen_screen_update(Gen& g, Case& c) {
  auto cols = static_cast<int64_t>(g.chance(0.5) ? g.small(40) : g.small(255));
  auto rows = g.range(0, 8);
  std::vector<int64_t> screen(static_cast<size_t>(cols)), displayed;
  for (auto& col : screen) col = static_cast<int64_t>(g.bits());
  displayed = screen;
  const int64_t changes = g.chance(0.2) ? 0 : g.small(30);
  for (int64_t k = 0; k < changes && cols > 0; ++k) {
    auto& col = displayed[static_cast<size_t>(g.range(0, cols - 1))];
    col ^= static_cast<int64_t>((g.bits() & 0xFF) | 1) << (8 * g.range(0, 7));
  }
  int64_t maxcols = cols, maxrows = rows;
  size_t room = static_cast<size_t>(g.range(cols, 255));
  switch (g.range(0, 15)) {
    case 0:
      maxcols = g.range(256, 1 << 20);
      screen.resize(255, 0x4141414141414141);
      displayed.resize(255, 0x4242424242424242);
      room = 255;
      outside(c, "maxcols above 255 is read as 255", {});
      break;
    case 1:
      maxrows = g.range(9, kInt32Max);
      outside(c, "maxrows above 8 is read as 8", {});
      break;
    case 2:
      if (cols == 0) break;
      screen.resize(static_cast<size_t>(g.range(0, cols - 1)));
      displayed.resize(screen.size());
      outside(c, "screen and displayed hold maxcols columns", {Outcome::FenceBreach});
      break;
    case 3:
      if (cols == 0) break;
      room = static_cast<size_t>(g.range(0, cols - 1));
      outside(c, "outchar has room for maxcols characters", {Outcome::FenceBreach});
      break;
    default: break;
  }
  c.args = {counted(static_cast<uint8_t>(g.bits()), random_bytes(g, room), true),
            any_int_value(g, true),
            any_int_value(g, true),
            int_value(g.with_high_word(static_cast<int32_t>(maxcols))),
            int_value(g.with_high_word(static_cast<int32_t>(maxrows))),
            int_array(screen),
            int_array(displayed, true)};
}

// A string of `need` bytes (length byte included), or fewer: the case then lies outside.
Value fixed_string(Gen& g, Case& c, size_t need, bool written, const char* limit, bool digits) {
  size_t size = need + static_cast<size_t>(g.small(4));
  if (c.inside && g.chance(0.05)) {  // one short string a case
    size = static_cast<size_t>(g.range(1, static_cast<int64_t>(need) - 1));
    outside(c, limit, {Outcome::FenceBreach});
  }
  std::vector<uint8_t> text(size - 1);
  for (auto& b : text)
    b = static_cast<uint8_t>(digits && g.chance(0.8) ? '0' + g.range(0, 9) : g.bits());
  return counted(static_cast<uint8_t>(g.bits()), text, written);
}

void gen_rtcget(Gen& g, Case& c) {
  c.args.push_back(fixed_string(g, c, 8, false, "i2c holds the seven register bytes", false));
  c.args.push_back(fixed_string(g, c, 9, true, "t has room for 8 characters", false));
  c.args.push_back(fixed_string(g, c, 11, true, "d has room for 10 characters", false));
}

void gen_rtcset(Gen& g, Case& c) {
  c.args.push_back(fixed_string(g, c, 17, true, "i2c has room for the 17-byte image", false));
  c.args.push_back(fixed_string(g, c, 9, false, "t holds 8 characters", true));
  c.args.push_back(fixed_string(g, c, 11, false, "d holds 10 characters", true));
}

// --- analog and clock ----------------------------------------------------------------

const std::vector<Device> kAdcDevices{Device::Working, Device::AdcStalled, Device::AdcFlagStuck,
                                      Device::InputLow, Device::InputHigh};

void pick_device(Gen& g, Case& c) {
  c.analog = true;
  c.device = g.chance(0.6) ? Device::Working : g.pick(kAdcDevices);
  c.volts = g.chance(0.2) ? 0.0 : static_cast<double>(g.range(0, 3600)) / 1000.0;
}

void gen_read_adc(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {int_value(g.chance(0.7) ? g.with_high_word(static_cast<int32_t>(g.range(-2, 50))) : g.any_int()),
            int_value(g.chance(0.5) ? g.with_high_word(static_cast<int32_t>(g.range(-1, 5))) : g.any_int())};
}

void gen_internal_temp(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {g.chance(0.3) ? null_value() : any_int_value(g)};
}

void gen_readref(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {float_value(g.any_float(), true)};
}

// The ADC routines leave the converter off and its flag clear (a flag that cannot be
// cleared aside), and the module they borrowed switched off.
std::string adc_left_off(bench::Bench& b, const Case& c, uint32_t module_register) {
  if (b.chip().adc().on()) return "the ADC was left on";
  if (c.device != Device::AdcFlagStuck && b.chip().interrupts().flag(bench::irq::kAD1))
    return "AD1IF was left set";
  if (module_register != 0 && b.memory().read32(module_register) != 0)
    return "the borrowed module was left on";
  return {};
}

// --- device protocols ----------------------------------------------------------------

const std::vector<Device> kLineDevices{Device::LineHigh, Device::LineLow, Device::LineReleased,
                                       Device::LineNoise};

// A port pin of a protocol argument; crossing into a port or bit the chip lacks is a limit.
struct PortPin {
  char port;
  unsigned bit;
};

PortPin any_port_pin(Gen& g, Case& c) {
  PortPin p{static_cast<char>('A' + g.range(0, 2)), static_cast<unsigned>(g.range(0, 15))};
  for (int tries = 0; tries < 20 && pinout::physical_pin(c.pinout, p.port, p.bit) == 0; ++tries)
    p = {static_cast<char>('A' + g.range(0, 2)), static_cast<unsigned>(g.range(0, 15))};
  if (pinout::physical_pin(c.pinout, p.port, p.bit) == 0 || (c.inside && g.chance(0.03))) {
    p.bit = static_cast<unsigned>(g.range(16, 31));  // no port has pins 16 to 31
    outside(c, "the pin is one the chip has", {Outcome::FenceBreach});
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
    outside(c, "a port index above 2 returns 0 and touches nothing", {});
    return g.range(3, std::numeric_limits<int32_t>::max());
  }
  return g.with_high_word(port - 'A');
}

// What the routine's input lines do; noise at the protocol's own pace or anywhere.
void pick_lines(Gen& g, Case& c, std::vector<Case::Line> lines, uint32_t pace, double stuck_high) {
  c.lines = std::move(lines);
  const double r = static_cast<double>(g.range(0, 999)) / 1000.0;
  c.device = r < stuck_high ? Device::LineHigh
             : r < 2 * stuck_high ? Device::LineReleased
             : r < 2 * stuck_high + 0.15 ? Device::LineLow
                                         : Device::LineNoise;
  const auto changes = static_cast<size_t>(g.range(1, 90));
  for (size_t i = 0; i < changes; ++i)
    c.noise.push_back(static_cast<uint32_t>(g.chance(0.8) ? g.range(pace / 2, pace * 3) : g.range(1, 400000)));
}

void gen_nec(Gen& g, Case& c) {
  const PortPin p = any_port_pin(g, c);
  c.args = {int_value(port_code(g, p.port, false)), int_value(pin_number(g, p.bit))};
  pick_lines(g, c, {{p.port, p.bit}}, 22500 * (g.chance(0.5) ? 1 : 4), 0.12);  // 562.5 us at 40 MHz
}

void gen_ps2(Gen& g, Case& c) {
  const PortPin data = any_port_pin(g, c), clock = any_port_pin(g, c);
  int64_t cpu = g.range(1, 524), msec = g.range(0, std::max<int64_t>(0, 2000 / cpu));
  if (c.inside && g.chance(0.02)) {
    cpu = g.range(525, 2000);
    msec = g.range(0, 2);
    outside(c, "cpu at most 524, so that a start window fits Timer 1", {Outcome::InstructionLimit});
  }
  size_t room = 3;
  if (c.inside && g.chance(0.04)) {
    room = static_cast<size_t>(g.range(0, 2));
    outside(c, "d has room for three bytes", {Outcome::FenceBreach});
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
  if (c.inside && count > 0 && g.chance(0.05)) {
    if (g.chance(0.5)) {
      scratch = static_cast<size_t>(g.range(0, 24 * static_cast<int64_t>(count) - 1));
      outside(c, "sarray holds 24 bytes per LED", {Outcome::FenceBreach});
    } else {
      colours.resize(count - 1);
      outside(c, "parray holds numleds colours", {Outcome::FenceBreach});
    }
  }
  c.args = {int_value(n), int_value(port_code(g, p.port, false)), int_value(pin_number(g, p.bit)),
            int_array(colours), area(std::vector<uint8_t>(scratch, 0xA5), true)};
  if (g.chance(0.2)) {
    c.device = Device::Timer4Stopped;
    c.timer4_count = static_cast<uint32_t>(g.range(101, 40000));
  }
}

void gen_dht11(Gen& g, Case& c) {
  const PortPin p = any_port_pin(g, c);
  size_t entries = 41 + static_cast<size_t>(g.small(4));
  if (c.inside && g.chance(0.04)) {
    entries = static_cast<size_t>(g.range(0, 40));
    outside(c, "log holds 41 entries", {Outcome::FenceBreach});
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
  if (c.inside && length > 0 && g.chance(0.05)) {
    room = static_cast<size_t>(g.range(0, length - 1));
    outside(c, "a string holds its length byte's count of bytes", {Outcome::FenceBreach});
  }
  c.args = {any_int_value(g),
            int_value(port_index(g, c, data.port)),
            int_value(pin_number(g, data.bit)),
            int_value(port_index(g, c, clock.port)),
            int_value(pin_number(g, clock.bit)),
            counted(length, random_bytes(g, room))};
}

// Timer 4 runs after Pulses as described: restarted after a train that stopped it (more
// than 28 LEDs), as the host left it otherwise.
std::string timer4_as_described(bench::Bench& b, const Case& c) {
  int64_t leds;
  std::memcpy(&leds, c.args[0].bytes.data(), 8);
  const bool on = c.device != Device::Timer4Stopped || leds > 28;
  if (b.chip().timer4().on() != on) return on ? "Timer 4 was left stopped" : "Timer 4 was started";
  if (!on && b.chip().timer4().count() != c.timer4_count) return "the stopped Timer 4's count changed";
  return {};
}

// --- display and camera ----------------------------------------------------------------

// A physical pin number that is a port pin of the case's chip.
int32_t chip_pin(Gen& g, const Case& c) {
  for (;;) {
    const auto& pin = pinout::kPortPins[g.range(0, pinout::kPortPinCount - 1)];
    if (const int p = pinout::physical_pin(c.pinout, pin); p != 0) return p;
  }
}

// A pin number the chip lacks: 0, one past its pins, or one of its power pins.
int32_t no_pin(Gen& g, const Case& c) {
  for (;;) {
    const auto p = static_cast<int32_t>(g.range(0, 60));
    if (pinout::port_pin_at(c.pinout, p) == nullptr) return p;
  }
}

// SPI1 as the host leaves it for the display routines, or never opened.
void spi(Gen& g, Case& c) {
  c.pinout = bench::Pinout::Pin44;
  c.device = g.chance(0.9) ? Device::SpiOpen : Device::SpiNotOpen;
  c.timer4_count = static_cast<uint32_t>(g.bits());  // picks the SPI clock divider
}

// The display's pins in the option record.
void option_pins(Gen& g, Case& c) {
  c.options[offsetof(option_s, LCD_CD)] = static_cast<uint8_t>(chip_pin(g, c));
  c.options[offsetof(option_s, LCD_CS)] = static_cast<uint8_t>(chip_pin(g, c));
  if (c.inside && g.chance(0.03)) {
    c.options[g.chance(0.5) ? offsetof(option_s, LCD_CD) : offsetof(option_s, LCD_CS)] =
        static_cast<uint8_t>(no_pin(g, c));
    outside(c, "LCD_CD and LCD_CS name pins the chip has", {Outcome::FenceBreach});
  }
}

// Port C exists on the 44-pin chip only.
void port_c(Gen& g, Case& c) {
  c.pinout = bench::Pinout::Pin44;
  if (g.chance(0.03)) {
    c.pinout = bench::Pinout::Pin28;
    outside(c, "the 44-pin chip, which has port C", {Outcome::FenceBreach});
  }
}

Value window_value(Gen& g) { return int_value(g.with_high_word(g.base_coordinate())); }

void gen_bitmap(Gen& g, Case& c) {
  spi(g, c);
  int32_t cd = chip_pin(g, c), cs = chip_pin(g, c);
  if (c.inside && g.chance(0.03)) {
    (g.chance(0.5) ? cd : cs) = no_pin(g, c);
    outside(c, "cd and cs are pins the chip has", {Outcome::FenceBreach});
  }
  const int64_t w = g.range(-3, 40), h = g.range(-3, 40);
  const auto bytes = static_cast<size_t>(std::max<int64_t>(0, 2 * w * h));
  size_t size = bytes;
  if (c.inside && bytes > 0 && g.chance(0.04)) {
    size = static_cast<size_t>(g.range(0, static_cast<int64_t>(bytes) - 1));
    outside(c, "C holds 2 x w x h bytes", {Outcome::FenceBreach});
  }
  c.args = {int_value(g.with_high_word(cd)), int_value(g.with_high_word(cs)), area(random_bytes(g, size)),
            window_value(g), window_value(g), int_value(g.with_high_word(static_cast<int32_t>(w))),
            int_value(g.with_high_word(static_cast<int32_t>(h)))};
}

void gen_set_region(Gen& g, Case& c) {
  spi(g, c);
  option_pins(g, c);
  c.args = {window_value(g), window_value(g), window_value(g), window_value(g)};
}

// A counted string of pixel bytes, or one shorter than its length byte says.
Value pixel_string(Gen& g, Case& c) {
  const auto length = static_cast<uint8_t>(g.small(255));
  size_t room = length + static_cast<size_t>(g.small(3));
  if (c.inside && length > 0 && g.chance(0.04)) {
    room = static_cast<size_t>(g.range(0, length - 1));
    outside(c, "a string holds its length byte's count of bytes", {Outcome::FenceBreach});
  }
  return counted(length, random_bytes(g, room));
}

void gen_display_buffer(Gen& g, Case& c) {
  spi(g, c);
  c.args = {pixel_string(g, c)};
}

void gen_complete_display(Gen& g, Case& c) {
  c.pinout = bench::Pinout::Pin44;
  option_pins(g, c);
}

void gen_define_region(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {window_value(g), window_value(g), window_value(g), window_value(g)};
}

void gen_display_region(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {pixel_string(g, c)};
}

void gen_pins(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {any_int_value(g)};
}

void gen_camera(Gen& g, Case& c) {
  port_c(g, c);
  constexpr size_t kFrame = 38400;  // the most a call writes
  size_t size = kFrame + static_cast<size_t>(g.small(8));
  if (c.inside && g.chance(0.05)) {
    size = static_cast<size_t>(g.range(0, kFrame - 1));
    outside(c, "C holds 38400 bytes", {Outcome::FenceBreach});
  }
  c.args = {area(std::vector<uint8_t>(size), true)};
  // Frame sync on RA0, line valid on RC8, pixel clock on RC9; a camera absent or stuck
  // costs every poll limit (seconds of chip time), so those states are kept rare.
  pick_lines(g, c, {{'A', 0}, {'C', 8}, {'C', 9}}, 40, 0.01);
}

}  // namespace

void outside(Case& c, std::string limit, std::vector<Outcome> allowed) {
  if (!c.inside) return;  // the first limit crossed names the case
  c.inside = false;
  c.limit = std::move(limit);
  c.allowed = std::move(allowed);
}

const std::vector<Model>& models() {
  const uint32_t ad1 = bit(bench::irq::kAD1), t4 = bit(bench::irq::kT4);
  auto plain = [](std::string name, void (*gen)(Gen&, Case&), uint32_t mask = 0, uint32_t end = 0) {
    Model m;
    m.routine = std::move(name);
    m.generate = gen;
    m.iec0_mask = mask;
    m.iec0_end = end;
    return m;
  };
  auto adc = [&](std::string name, void (*gen)(Gen&, Case&), uint32_t module_register) {
    Model m = plain(std::move(name), gen, ad1, 0);
    m.devices = kAdcDevices;
    m.documented_waits = {Device::AdcStalled};  // the wait for AD1IF has no time limit
    m.check_state = [module_register](bench::Bench& b, const Case& c) {
      return adc_left_off(b, c, module_register);
    };
    return m;
  };
  auto lines = [&](std::string name, void (*gen)(Gen&, Case&)) {
    Model m = plain(std::move(name), gen);
    m.devices = kLineDevices;
    return m;
  };
  auto spi_display = [&](std::string name, void (*gen)(Gen&, Case&)) {
    Model m = plain(std::move(name), gen);
    m.devices = {Device::SpiOpen, Device::SpiNotOpen};
    m.documented_waits = {Device::SpiNotOpen};  // each byte waits for SRMT without a limit
    m.instruction_limit = 2'000'000;            // a wait that never ends is seen soon
    return m;
  };
  Model camera = plain("ReadCamera", gen_camera, t4, t4);  // T4IE enabled on every way out
  camera.devices = kLineDevices;
  camera.instruction_limit = 150'000'000;  // its waits are bounded, some at 2^22 polls
  camera.weight = 0.02;
  Model pulses = plain("Pulses", gen_pulses);
  pulses.devices = {Device::Working, Device::Timer4Stopped};
  pulses.check_state = timer4_as_described;
  // With 28 LEDs or fewer it waits, with no limit of its own, for Timer 4's early window,
  // which a stopped Timer 4 above it never reaches.
  pulses.documented_waits = {Device::Timer4Stopped};
  pulses.instruction_limit = 2'000'000;  // a wait that never ends is seen soon
  static const std::vector<Model> kModels{
      plain("autorun", gen_none),
      plain("npins", gen_none),
      plain("mem", gen_mem),
      plain("floatconv", gen_float_read),
      plain("tvals", gen_tvals),
      plain("floattestmulby2", gen_float_written),
      plain("intconv", gen_intconv),
      plain("powerof2", gen_uword),
      plain("triangle", gen_triangle),
      plain("triangles", gen_triangles),
      plain("Ellipse", gen_ellipse),
      plain("bezier", gen_bezier),
      plain("fbezier", gen_fbezier),
      plain("WideBlackLine", gen_wide_line),
      plain("combsort", gen_int_sort),
      plain("shellsort", gen_int_sort),
      plain("stringsort", gen_stringsort),
      plain("Ngetnextupdate", gen_screen_update),
      plain("rtcgetDS", gen_rtcget),
      plain("rtcsetDS", gen_rtcset),
      adc("readADC", gen_read_adc, 0),
      adc("readinternaltemp", gen_internal_temp, sfr::CTMUCON::address),
      adc("readref", gen_readref, sfr::CM1CON::address),
      plain("clockon", gen_uword),
      plain("clockoff", gen_uword),
      plain("stopclock", gen_none, t4, 0),
      plain("startclock", gen_none, t4, t4),
      lines("NECreceive", gen_nec),
      lines("ps2", gen_ps2),
      pulses,
      lines("dht11conv", gen_dht11),
      plain("sspi", gen_sspi),
      spi_display("DisplayBitmap", gen_bitmap),
      spi_display("SetRegion", gen_set_region),
      spi_display("DisplayBuffer", gen_display_buffer),
      plain("CompleteDisplay", gen_complete_display),
      plain("defineregion", gen_define_region),
      plain("DisplayRegion", gen_display_region),
      plain("pins", gen_pins),
      camera,
  };
  return kModels;
}

const Model* find_model(const std::string& routine) {
  for (const Model& m : models())
    if (m.routine == routine) return &m;
  return nullptr;
}

Model generic_model(const std::string& routine, const std::vector<std::string>& kinds) {
  Model m;
  m.routine = routine;
  m.generic = true;
  m.instruction_limit = 2'000'000;
  m.generate = [kinds](Gen& g, Case& c) {
    for (const std::string& kind : kinds) {
      if (kind == "float") c.args.push_back(float_value(g.any_float(), true));
      else if (kind == "bytes") {
        const auto length = static_cast<uint8_t>(g.small(255));
        c.args.push_back(counted(length, random_bytes(g, 255), true));
      } else {
        std::vector<int64_t> v(static_cast<size_t>(1 + g.small(16)));
        for (auto& x : v) x = g.any_int();
        c.args.push_back(int_array(v, true));
      }
    }
    outside(c, "no data model known to the driver", {});
  };
  return m;
}

}  // namespace mxr::fuzz
