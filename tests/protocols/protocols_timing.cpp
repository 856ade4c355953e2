// The device-protocol routines' timing on the emulated engine, as a report rather than a
// test: build/tests/protocols_timing
//   - Pulses: each phase of a 0 and a 1 bit at SYSCLK 40 and 48 MHz (and at 48 MHz with
//     a flash wait state) against WS2812B's windows;
//   - the timed wait: the delay from an edge to the routine's reaction over every phase of
//     the edge against the poll loop;
//   - the shortest NEC 0-bit space and the fastest PS/2 clock still decoded at 40 MHz;
//   - the sspi bit rate; dht11conv's counts; each routine's size.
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

namespace {

using namespace mxr::bench;

std::unique_ptr<Bench> emulated_bench(uint32_t sysclk_hz = 40'000'000,
                                      uint32_t fetch_wait_states = 0) {
  auto b = std::make_unique<Bench>(Pinout::Pin28, std::make_unique<EmulatedEngine>());
  b->set_clocks(sysclk_hz, 1);
  TimingProfile timing = TimingProfile::fast();
  timing.divide = TimingProfile::DivideTable::M4k;
  timing.flash_wait = fetch_wait_states;
  b->chip().set_timing(timing);
  return b;
}

struct Span {
  double lo = 1e18, hi = 0;
  void add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

void pulses_phases(uint32_t sysclk_hz, uint32_t fetch_wait_states = 0) {
  auto b = emulated_bench(sysclk_hz, fetch_wait_states);
  b->host().make_output(b->pin("RB5"), false);
  auto& chain = b->add_device<LedChain>(b->clock(), b->pin("RB5"), 2);
  b->start_trace();
  const uint32_t values[2] = {0xAAAAAA, 0x55AA55};
  b->call("Pulses", {b->new_int(2), b->new_int(1), b->new_int(5),
                     b->new_ints({values[0], values[1]}), b->new_zeroed(48)});
  b->clock().advance(b->clock().cycles_in_us(60));
  const auto edges = b->trace()->of("RB5");
  Span high[2], low[2];
  auto ns = [&](uint64_t c) { return c * 1e9 / sysclk_hz; };
  for (size_t bit = 0; 2 * bit + 1 < edges.size(); ++bit) {
    const bool one = values[bit / 24] >> (23 - bit % 24) & 1;
    high[one].add(ns(edges[2 * bit + 1].cycle - edges[2 * bit].cycle));
    if (2 * bit + 2 < edges.size())
      low[one].add(ns(edges[2 * bit + 2].cycle - edges[2 * bit + 1].cycle));
  }
  const LedChain::Timing w;
  auto row = [](const char* phase, Span s, LedChain::Window win) {
    const bool in = win.holds(s.lo) && win.holds(s.hi);
    std::printf("    %-4s %7.1f .. %7.1f ns   window %4.0f .. %4.0f  %s\n", phase, s.lo, s.hi,
                win.min_ns, win.max_ns, in ? "inside" : "OUTSIDE");
  };
  std::printf("  SYSCLK = PBCLK = %u MHz, %u flash wait states:\n", sysclk_hz / 1'000'000,
              fetch_wait_states);
  row("T0H", high[0], w.t0h);
  row("T0L", low[0], w.t0l);
  row("T1H", high[1], w.t1h);
  row("T1L", low[1], w.t1l);
  std::printf(
      "    period 0: %.0f .. %.0f ns, 1: %.0f .. %.0f ns (1250 +- 600); chain latched %s, %zu "
      "pulses outside\n",
      high[0].lo + low[0].lo, high[0].hi + low[0].hi, high[1].lo + low[1].lo,
      high[1].hi + low[1].hi,
      chain.latched().size() == 1 && chain.latched()[0][0] == values[0] &&
              chain.latched()[0][1] == values[1]
          ? "both values"
          : "OTHER values",
      chain.violations().size());
}

// The delay from each rising edge of a DHT11 answer to the routine's next TMR1 write (the
// reaction to the edge), over 16 phases of the answer against the poll loop.
void timed_wait_delay() {
  Span delay;
  for (uint64_t shift = 0; shift < 16; ++shift) {
    auto b = emulated_bench();
    Pin& line = b->pin("RB5");
    b->set_digital("RB5", Port::Mode::Input);
    b->add_device<Dht11Sensor>(b->clock(), line, Dht11Sensor::Options{});
    const uint64_t release = b->clock().cycles_in_us(19000) + shift;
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
    auto writes =
        b->chip().sfr().subscribe([&](const Register&, uint32_t address, uint32_t, uint32_t) {
          if (address == tmr1) restarts.push_back(b->clock().now());
        });
    b->call("dht11conv", {b->new_int(1), b->new_int(5), b->new_ints(std::vector<int64_t>(41))});
    for (size_t i = 1; i < rises.size(); ++i) {  // the sensor's own edges, after the release
      auto next = std::lower_bound(restarts.begin(), restarts.end(), rises[i]);
      if (next != restarts.end()) delay.add(static_cast<double>(*next - rises[i]));
    }
  }
  std::printf(
      "  timed wait: a rising edge to the TMR1 restart that reacts to it: %.0f .. %.0f cycles at "
      "40 MHz\n"
      "    (%.0f to %.0f ns); the spread is one poll of the line and TMR1\n",
      delay.lo, delay.hi, delay.lo * 25, delay.hi * 25);
}

// The result of NECreceive on a frame of four bytes, each bit's space given by `space`,
// marks nominal.
template <class Space>
int64_t nec_frame(const uint8_t (&bytes)[4], double leader_space, Space space) {
  auto b = emulated_bench();
  Pin& ir = b->pin("RB5");
  b->set_digital("RB5", Port::Mode::Input);
  ir.set_external_pull(Pin::Pull::Up);
  std::vector<LevelPattern::Step> steps;
  double t = 100;
  auto mark_then = [&](double mark, double space) {
    steps.push_back({b->clock().cycles_in_us(t), Drive::Low});
    steps.push_back({b->clock().cycles_in_us(t + mark), Drive::Off});
    t += mark + space;
  };
  mark_then(9000, leader_space);
  for (int bit = 0; bit < 32; ++bit) mark_then(562.5, space(bit, bytes[bit / 8] >> (bit % 8) & 1));
  mark_then(562.5, 0);
  b->add_device<LevelPattern>(b->clock(), ir, steps);
  b->clock().advance(b->clock().cycles_in_us(1100));
  return b->call("NECreceive", {b->new_int(1), b->new_int(5)}).signed_value();
}

void nec_limits() {
  const uint8_t frame[4] = {0x55, 0xAA, 0xAA, 0x55};  // address, ~address, command, ~command
  double bad = 0.05, good = 562.5;
  while (good - bad > 0.02) {
    const double mid = (bad + good) / 2;
    const int64_t r = nec_frame(frame, 4500, [&](int, bool one) { return one ? 1687.5 : mid; });
    (r == 0x55AA ? good : bad) = mid;
  }
  std::printf("  NECreceive: the shortest 0-bit space still decoded at 40 MHz: %.2f us (nominal 562.5)\n", good);
  // The threshold: command bit 0 with a space of its own, the complement byte 0xFE, so a
  // 1 read gives 1 and a 0 read a mismatch (0).
  const uint8_t sweep[4] = {0x00, 0xFF, 0x00, 0xFE};
  for (double leader_space : {4500.0, 3800.0}) {
    double zero = leader_space / 4 - 3, one = leader_space / 4 + 3;
    while (one - zero > 0.005) {
      const double mid = (zero + one) / 2;
      const int64_t r =
          nec_frame(sweep, leader_space, [&](int bit, bool set) { return bit == 16 ? mid : set ? 1687.5 : 562.5; });
      (r == 1 ? one : zero) = mid;
    }
    std::printf("  NECreceive: after a %.0f us leader space a bit reads 1 from a %.3f us space (a quarter: %.3f)\n",
                leader_space, one, leader_space / 4);
  }
}

bool ps2_decodes(double khz) {
  auto b = emulated_bench();
  b->set_digital("RB7", Port::Mode::Input);
  b->set_digital("RB8", Port::Mode::Input);
  Ps2Device::Options o;
  o.bytes = {0xA5, 0x3C, 0x0F};
  o.clock_khz = khz;
  o.gap_us = 2000 / khz;
  b->add_device<Ps2Device>(b->clock(), b->pin("RB8"), b->pin("RB7"), o);
  const auto d = b->new_bytes({0, 0, 0, 0});
  const auto r = b->call("ps2", {d, b->new_int(10), b->new_int(40), b->new_int(1), b->new_int(7),
                                 b->new_int(1), b->new_int(8)});
  return r.value == 3 && b->bytes_of(d) == std::vector<uint8_t>{3, 0xA5, 0x3C, 0x0F};
}

void ps2_fastest_clock() {
  double good = 10, bad = 1000;
  while (bad - good > 0.5) {
    const double mid = (good + bad) / 2;
    (ps2_decodes(mid) ? good : bad) = mid;
  }
  std::printf(
      "  ps2: the fastest clock still decoded at 40 MHz: %.1f kHz (PS/2 devices: 10 to 16.7)\n",
      good);
}

void sspi_rate() {
  auto b = emulated_bench();
  b->host().make_output(b->pin("RB6"), false);
  b->host().make_output(b->pin("RB5"), false);
  b->start_trace();
  std::vector<uint8_t> text(32, 0x5A);
  b->call("sspi", {b->new_int(1), b->new_int(1), b->new_int(5), b->new_int(1), b->new_int(6),
                   b->new_counted(text)});
  const auto clk = b->trace()->of("RB6");
  const double first = clk.front().cycle, last = clk[clk.size() - 2].cycle;
  const double period = (last - first) / (clk.size() / 2 - 1);
  Span width;
  for (size_t i = 0; i + 1 < clk.size(); i += 2)
    width.add(static_cast<double>(clk[i + 1].cycle - clk[i].cycle));
  std::printf(
      "  sspi: %zu bits, a bit every %.1f cycles at 40 MHz: %.0f kbit/s; clock pulses %.0f .. %.0f "
      "cycles\n",
      clk.size() / 2, period, 40e6 / period / 1e3, width.lo, width.hi);
}

void dht11_counts() {
  auto b = emulated_bench();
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
  for (uint32_t n = 0; n < 40; ++n)
    ((bytes[n / 8] >> (7 - n % 8) & 1) ? one : zero)
        .add(static_cast<double>(b->int_at(log, n + 1)));
  std::printf(
      "  dht11conv at 40 MHz: response %lld ticks (about 400), 0 bit %.0f .. %.0f (130 to 140), 1 "
      "bit %.0f .. %.0f "
      "(about 350)\n",
      static_cast<long long>(b->int_at(log, 0)), zero.lo, zero.hi, one.lo, one.hi);
}

void sizes() {
  const auto package =
      mxr::package::RoutinePackage::load(mxr::package::RoutinePackage::default_dir());
  std::printf("  sizes:");
  for (const char* name : {"NECreceive", "ps2", "Pulses", "dht11conv", "sspi"})
    for (const auto& r : package.routines())
      if (r.name == name) std::printf(" %s %u bytes;", name, r.size);
  std::printf("\n");
}

}  // namespace

int main() {
  std::printf("Device-protocol timing on the emulated engine\n");
  std::printf("Pulses against WS2812B (v1) windows:\n");
  pulses_phases(40'000'000);
  pulses_phases(48'000'000);
  pulses_phases(48'000'000, 1);  // should the flash need a wait state above 40 MHz
  timed_wait_delay();
  nec_limits();
  ps2_fastest_clock();
  sspi_rate();
  dht11_counts();
  sizes();
  return 0;
}
