// The device-protocol routines' timing on the emulated engine, as a report rather than a
// test: build/tests/protocols_timing prints, for each timing profile at SYSCLK 40 and
// 48 MHz (tests/support/report_setups.hpp):
//   - Pulses: each phase of a 0 and a 1 bit against both WS2812B windows, and its longest
//     bit against the 128 PBCLK cycles the routine allows a bit;
//   - the timed wait: the delay from an edge to the routine's reaction over every phase of
//     the edge against the poll loop;
//   - NECreceive's bit threshold and the shortest 0-bit space still decoded;
//   - the PS/2 clock range ps2 decodes;
//   - the sspi bit rate and its data setup and hold around the clock pulse;
//   - dht11conv's counts; and each routine's size once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/devices/dht11_sensor.hpp"
#include "bench/devices/led_chain.hpp"
#include "bench/devices/level_pattern.hpp"
#include "bench/devices/ps2_device.hpp"
#include "bench/engines/emulated.hpp"
#include "package/routine_package.hpp"
#include "tests/support/report_setups.hpp"

namespace {

using namespace mxr::bench;

using mxr::test::ReportSetup;

// A running minimum and maximum. The ends start inverted, so the first value added sets both; a
// span that got no value stays at 1e18 .. 0. Values must not be negative, or hi would stay at 0.
struct Span {
  double lo = 1e18, hi = 0;
  void add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

// WS2812B's two datasheet generations (facts: devices, section 11).
struct Ws2812Windows {
  const char* name;
  LedChain::Window t0h, t0l, t1h, t1l;
};
// The report picks these rows by index, 0 as classic and 1 as V5, so their order must match the
// printed labels. Each window is a minimum and a maximum in ns.
constexpr Ws2812Windows kWindows[] = {
    {"classic", {250, 550}, {700, 1000}, {650, 950}, {300, 600}},
    {"V5", {220, 380}, {580, 1000}, {580, 1000}, {580, 1000}},
};

void pulses_phases(const ReportSetup& s) {
  auto b = s.bench();
  b->host().make_output(b->pin("RB5"), false);
  auto& chain = b->add_device<LedChain>(b->clock(), b->pin("RB5"), 2);
  b->start_trace();
  // Together these values hold every succession of two bits: 0xAAAAAA alternates, and the byte
  // boundaries of 0x55AA55 add a 1 after a 1 and a 0 after a 0.
  const uint32_t values[2] = {0xAAAAAA, 0x55AA55};
  b->call("Pulses", {b->new_int(2), b->new_int(1), b->new_int(5),
                     b->new_ints({values[0], values[1]}), b->new_zeroed(48)});
  // The line must stay low for a while before the chain latches; without this wait the check of
  // latched() below would come too early.
  b->clock().advance(b->clock().cycles_in_us(60));
  // The pin starts low, so edges with an even index rise and those with an odd index fall: bit n
  // is high from edge 2n to edge 2n + 1.
  const auto edges = b->trace()->of("RB5");
  Span high[2], low[2], bit_cycles;
  for (size_t bit = 0; 2 * bit + 1 < edges.size(); ++bit) {
    // Bits go out from bit 23 down. Bit 25 of the train, for example, is values[1] >> 22 & 1,
    // which is 1 for 0x55AA55.
    const bool one = values[bit / 24] >> (23 - bit % 24) & 1;
    high[one].add(s.ns(edges[2 * bit + 1].cycle - edges[2 * bit].cycle));
    // The last bit has no rise after it, so its low phase runs into the latch gap and is left out,
    // as is its total length.
    if (2 * bit + 2 < edges.size()) {
      low[one].add(s.ns(edges[2 * bit + 2].cycle - edges[2 * bit + 1].cycle));
      bit_cycles.add(edges[2 * bit + 2].cycle - edges[2 * bit].cycle);
    }
  }
  // Both ends of the span must fit the window. A span of 300 to 400 against 220-380 gives "+20 ns
  // long"; one of 200 to 300 against 250-550 gives "-50 ns short". If both ends are outside, only
  // the excess at the long end is told.
  auto verdict = [](Span p, LedChain::Window w) {
    if (w.holds(p.lo) && w.holds(p.hi)) return std::string("inside");
    char t[48];
    const double off = p.hi > w.max_ns ? p.hi - w.max_ns : p.lo - w.min_ns;
    std::snprintf(t, sizeof t, "%+.0f ns %s", off, off > 0 ? "long" : "short");
    return std::string(t);
  };
  std::printf("  Pulses phases (ns), against the classic and the V5 window:\n");
  // The member pointer names a phase once and is then applied to both rows of kWindows, so a span
  // is compared with the same phase of each generation.
  const struct {
    const char* name;
    Span span;
    LedChain::Window Ws2812Windows::*window;
  } rows[] = {{"T0H", high[0], &Ws2812Windows::t0h},
              {"T0L", low[0], &Ws2812Windows::t0l},
              {"T1H", high[1], &Ws2812Windows::t1h},
              {"T1L", low[1], &Ws2812Windows::t1l}};
  for (const auto& r : rows)
    std::printf("    %-4s %6.1f .. %6.1f   classic %4.0f-%4.0f %-14s V5 %4.0f-%4.0f %s\n", r.name,
                r.span.lo, r.span.hi, (kWindows[0].*r.window).min_ns,
                (kWindows[0].*r.window).max_ns, verdict(r.span, kWindows[0].*r.window).c_str(),
                (kWindows[1].*r.window).min_ns, (kWindows[1].*r.window).max_ns,
                verdict(r.span, kWindows[1].*r.window).c_str());
  // Exactly one latch is required, as a pause inside the train could split it into two. The size
  // test also has to come first, since it guards the indexing after it.
  const bool latched = chain.latched().size() == 1 && chain.latched()[0][0] == values[0] &&
                       chain.latched()[0][1] == values[1];
  std::printf(
      "    the chain latched %s; longest bit %.0f PBCLK cycles (the routine allows 128 for its "
      "tick window)\n",
      latched ? "both values" : "OTHER values", bit_cycles.hi);
}

// The delay from each rising edge of a DHT11 answer to the routine's next TMR1 write (the
// reaction to the edge), over 16 phases of the answer against the poll loop.
void timed_wait_delay(const ReportSetup& s) {
  Span delay;
  // Each shift moves the whole answer one cycle later relative to the call, on a new bench so that
  // no state carries over from the previous shift.
  for (uint64_t shift = 0; shift < 16; ++shift) {
    auto b = s.bench();
    Pin& line = b->pin("RB5");
    b->set_digital("RB5", Port::Mode::Input);
    b->add_device<Dht11Sensor>(b->clock(), line, Dht11Sensor::Options{});
    const uint64_t release = b->clock().cycles_in_us(19000) + shift;
    // The pattern plays the host's start signal, holding the line low from 1 ms until the release
    // at about 19 ms; the sensor answers that.
    b->add_device<LevelPattern>(
        b->clock(), line,
        std::vector<LevelPattern::Step>{{b->clock().cycles_in_us(1000), Drive::Low},
                                        {release, Drive::Off}});
    b->clock().advance_to(release);
    std::vector<uint64_t> rises, restarts;
    auto edges = line.subscribe([&](const Pin&, bool level, uint64_t cycle) {
      if (level) rises.push_back(cycle);
    });
    const uint32_t tmr1 = mxr::sfr::TMR1::address;
    // Only writes to TMR1's own address count as restarts; its CLR, SET and INV addresses differ
    // and are passed over.
    auto writes =
        b->chip().sfr().subscribe([&](const Register&, uint32_t address, uint32_t, uint32_t) {
          if (address == tmr1) restarts.push_back(b->clock().now());
        });
    b->call("dht11conv", {b->new_int(1), b->new_int(5), b->new_ints(std::vector<int64_t>(41))});
    for (size_t i = 1; i < rises.size(); ++i) {  // the sensor's own edges, after the release
      // Restarts are recorded in time order, so the binary search finds the first one at or after
      // the rise. A rise with no later restart adds nothing.
      auto next = std::lower_bound(restarts.begin(), restarts.end(), rises[i]);
      if (next != restarts.end()) delay.add(static_cast<double>(*next - rises[i]));
    }
  }
  std::printf(
      "  timed wait: a rising edge to the TMR1 restart that reacts to it: %.0f .. %.0f cycles "
      "(%.0f to %.0f ns); the spread is one poll of the line and TMR1\n",
      delay.lo, delay.hi, s.ns(delay.lo), s.ns(delay.hi));
}

// The result of NECreceive on a frame of four bytes, each bit's space given by `space`,
// marks nominal.
template <class Space>
int64_t nec_frame(const ReportSetup& s, const uint8_t (&bytes)[4], double leader_space, Space space) {
  auto b = s.bench();
  Pin& ir = b->pin("RB5");
  b->set_digital("RB5", Port::Mode::Input);
  ir.set_external_pull(Pin::Pull::Up);
  std::vector<LevelPattern::Step> steps;
  double t = 100;
  // t is the absolute time in microseconds of the next mark. Each edge is converted from it
  // separately, so rounding to cycles does not add up over the frame. The inner parameter `space`
  // is a length and hides the callable of the same name.
  auto mark_then = [&](double mark, double space) {
    steps.push_back({b->clock().cycles_in_us(t), Drive::Low});
    steps.push_back({b->clock().cycles_in_us(t + mark), Drive::Off});
    t += mark + space;
  };
  mark_then(9000, leader_space);
  // Each byte goes out lowest bit first, so bit 16 of the frame is bit 0 of the command byte.
  for (int bit = 0; bit < 32; ++bit) mark_then(562.5, space(bit, bytes[bit / 8] >> (bit % 8) & 1));
  // A closing mark is needed to end the space of the last bit.
  mark_then(562.5, 0);
  b->add_device<LevelPattern>(b->clock(), ir, steps);
  // The call begins with the 9 ms leader mark already under way.
  b->clock().advance(b->clock().cycles_in_us(1100));
  return b->call("NECreceive", {b->new_int(1), b->new_int(5)}).signed_value();
}

void nec_limits(const ReportSetup& s) {
  const uint8_t frame[4] = {0x55, 0xAA, 0xAA, 0x55};  // address, ~address, command, ~command
  // Bisection between a space taken to fail and the nominal one taken to decode; neither end is
  // tried itself. Fifteen halvings bring 562.45 us below 0.02. All the 0 bits of the frame share
  // the space under trial.
  double bad = 0.05, good = 562.5;
  while (good - bad > 0.02) {
    const double mid = (bad + good) / 2;
    const int64_t r = nec_frame(s, frame, 4500, [&](int, bool one) { return one ? 1687.5 : mid; });
    (r == 0x55AA ? good : bad) = mid;
  }
  // The threshold: command bit 0 with a space of its own, the complement byte 0xFE, so a
  // 1 read gives 1 and a 0 read a mismatch (0).
  const uint8_t sweep[4] = {0x00, 0xFF, 0x00, 0xFE};
  // The bracket is 1122 to 1128 us, and eleven halvings narrow it to about 0.003. Its ends are not
  // tried, so a threshold outside it would show up as a result close to one end.
  double zero = 4500.0 / 4 - 3, one = 4500.0 / 4 + 3;
  while (one - zero > 0.005) {
    const double mid = (zero + one) / 2;
    const int64_t r = nec_frame(s, sweep, 4500,
                                [&](int bit, bool set) { return bit == 16 ? mid : set ? 1687.5 : 562.5; });
    (r == 1 ? one : zero) = mid;
  }
  std::printf(
      "  NECreceive: a bit reads 1 from a %.3f us space after a 4500 us leader (a quarter: "
      "1125); the shortest 0-bit space decoded %.2f us (nominal 562.5)\n",
      one, good);
}

bool ps2_decodes(const ReportSetup& s, double khz) {
  auto b = s.bench();
  b->set_digital("RB7", Port::Mode::Input);
  b->set_digital("RB8", Port::Mode::Input);
  Ps2Device::Options o;
  o.bytes = {0xA5, 0x3C, 0x0F};
  o.clock_khz = khz;
  // The gap between bytes is two clock periods, 200 us at 10 kHz, so it scales with the clock
  // under trial.
  o.gap_us = 2000 / khz;
  b->add_device<Ps2Device>(b->clock(), b->pin("RB8"), b->pin("RB7"), o);
  const auto d = b->new_bytes({0, 0, 0, 0});
  // Passing the clock in MHz as cpu keeps a start window at 1 ms: 40 x 125 ticks of 1:8 are 40000
  // cycles at 40 MHz. The call allows ten such windows.
  const auto r = b->call("ps2", {d, b->new_int(10), b->new_int(static_cast<int64_t>(s.mhz())),
                                 b->new_int(1), b->new_int(7),
                                 b->new_int(1), b->new_int(8)});
  return r.value == 3 && b->bytes_of(d) == std::vector<uint8_t>{3, 0xA5, 0x3C, 0x0F};
}

void ps2_clock_range(const ReportSetup& s) {
  // Both searches start from 10 kHz as a clock taken to decode, and assume a single limit on
  // either side of it. This one ends within 0.5 kHz.
  double good = 10, bad = 1000;
  while (bad - good > 0.5) {
    const double mid = (good + bad) / 2;
    (ps2_decodes(s, mid) ? good : bad) = mid;
  }
  // Here the good end is the upper one, so the difference is taken the other way round.
  double slow_good = 10, slow_bad = 0.5;
  while (slow_good - slow_bad > 0.05) {
    const double mid = (slow_good + slow_bad) / 2;
    (ps2_decodes(s, mid) ? slow_good : slow_bad) = mid;
  }
  std::printf("  ps2: clocks from %.2f to %.1f kHz decoded (PS/2 devices: 10 to 16.7)\n", slow_good,
              good);
}

void sspi_rate(const ReportSetup& s) {
  auto b = s.bench();
  b->host().make_output(b->pin("RB6"), false);
  b->host().make_output(b->pin("RB5"), false);
  b->start_trace();
  std::vector<uint8_t> text(32);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(0x5A ^ i);
  b->call("sspi", {b->new_int(1), b->new_int(1), b->new_int(5), b->new_int(1), b->new_int(6),
                   b->new_counted(text)});
  const auto clk = b->trace()->of("RB6"), data = b->trace()->of("RB5");
  // The last pulse's first edge is the second edge from the end. With 256 pulses there are 512
  // edges, and the time from edge 0 to edge 510 covers 255 periods. At least two pulses are
  // needed.
  const double first = clk.front().cycle, last = clk[clk.size() - 2].cycle;
  const double period = (last - first) / (clk.size() / 2 - 1);
  // A bit equal to its neighbour causes no data edge, which makes its setup or hold look longer.
  // That is why only the minimums are reported.
  Span width, setup, hold;
  for (size_t i = 0; i + 1 < clk.size(); i += 2) {
    width.add(static_cast<double>(clk[i + 1].cycle - clk[i].cycle));
    // The data's last change before the pulse and its first after it.
    uint64_t before = 0, after = UINT64_MAX;
    for (const auto& e : data) {
      if (e.cycle <= clk[i].cycle) before = e.cycle;
      if (e.cycle > clk[i + 1].cycle && after == UINT64_MAX) after = e.cycle;
    }
    // 0 and UINT64_MAX mean that no data change was found on that side, so the pulse adds nothing
    // there.
    if (before != 0) setup.add(static_cast<double>(clk[i].cycle - before));
    if (after != UINT64_MAX) hold.add(static_cast<double>(after - clk[i + 1].cycle));
  }
  std::printf(
      "  sspi: a bit every %.1f cycles: %.0f kbit/s; clock pulses %.0f .. %.0f ns; data set up "
      "at least %.0f ns before the first edge and held at least %.0f ns after the second\n",
      period, s.sysclk_hz / period / 1e3, s.ns(width.lo), s.ns(width.hi), s.ns(setup.lo),
      s.ns(hold.lo));
}

void dht11_counts(const ReportSetup& s) {
  auto b = s.bench();
  Pin& line = b->pin("RB5");
  b->set_digital("RB5", Port::Mode::Input);
  auto& sensor = b->add_device<Dht11Sensor>(b->clock(), line, Dht11Sensor::Options{});
  b->add_device<LevelPattern>(
      b->clock(), line,
      std::vector<LevelPattern::Step>{{b->clock().cycles_in_us(1000), Drive::Low},
                                      {b->clock().cycles_in_us(19000), Drive::Off}});
  b->clock().advance(b->clock().cycles_in_us(19000));
  const auto log = b->new_ints(std::vector<int64_t>(41));
  b->call("dht11conv", {b->new_int(1), b->new_int(5), log});
  Span zero, one;
  const auto bytes = sensor.bytes();
  // Entry 0 of the log is the response, so bit n is in entry n + 1. Bits are sorted by what the
  // sensor sent, highest bit first, and not by the count: n = 9 is bit 6 of byte 1, in entry 10.
  for (uint32_t n = 0; n < 40; ++n)
    ((bytes[n / 8] >> (7 - n % 8) & 1) ? one : zero)
        .add(static_cast<double>(b->int_at(log, n + 1)));
  std::printf(
      "  dht11conv: response %lld ticks (about 400 at 40 MHz), 0 bit %.0f .. %.0f (130 to 140), "
      "1 bit %.0f .. %.0f (about 350)\n",
      static_cast<long long>(b->int_at(log, 0)), zero.lo, zero.hi, one.lo, one.hi);
}

void sizes() {
  const auto package =
      mxr::package::RoutinePackage::load(mxr::package::RoutinePackage::default_dir());
  std::printf("  sizes:");
  // The outer loop fixes the printed order whatever the package's own; a name the package lacks
  // prints nothing.
  for (const char* name : {"NECreceive", "ps2", "Pulses", "dht11conv", "sspi"})
    for (const auto& r : package.routines())
      if (r.name == name) std::printf(" %s %u bytes;", name, r.size);
  std::printf("\n");
}

}  // namespace

int main() {
  std::printf("Device-protocol timing on the emulated engine\n");
  // Every measurement builds its own benches from the setup, so none depends on another having
  // run. Results are printed and not judged: the exit status is 0 whatever they are.
  for (const ReportSetup& s : mxr::test::report_setups()) {
    s.print_heading();
    pulses_phases(s);
    timed_wait_delay(s);
    nec_limits(s);
    ps2_clock_range(s);
    sspi_rate(s);
    dht11_counts(s);
  }
  sizes();
  return 0;
}
