// What the display and camera routines cost on the emulated engine, for each timing
// profile at SYSCLK 40 and 48 MHz (tests/support/report_setups.hpp), as a report rather
// than a test:
//   build/tests/display_costs
// Per-byte figures are differences between two calls that differ only in their byte
// count, so the fixed setup drops out. The parallel bus's write cycle is read from the
// trace of WR (RC9).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "bench/devices/camera.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/engines/debugger.hpp"
#include "bench/engines/emulated.hpp"
#include "tests/support/report_setups.hpp"

namespace {

using namespace mxr::bench;
using mxr::test::ReportSetup;

struct Cost {
  uint64_t instructions, cycles;
};

Cost spi_call(const ReportSetup& s, uint32_t brg, const char* routine, int pixels) {
  auto bench = s.bench();
  Bench& b = *bench;
  b.host().open_spi(brg);
  b.host().make_output(b.pin("RB7"), true);
  b.host().make_output(b.pin("RB8"), true);
  b.host().options().LCD_CS = 16;
  b.host().options().LCD_CD = 17;
  CallResult r;
  if (std::string(routine) == "DisplayBitmap") {
    r = b.call(routine, {b.new_int(17), b.new_int(16), b.new_zeroed(2 * pixels), b.new_int(0), b.new_int(0),
                         b.new_int(pixels), b.new_int(1)});
  } else {
    r = b.call(routine, {b.new_counted(std::vector<uint8_t>(3 * pixels, 0x5A))});
  }
  return {r.instructions, r.cycles};
}

void spi_rate(const ReportSetup& s, const char* routine, uint32_t brg) {
  const int small = 5, large = 85;
  const Cost a = spi_call(s, brg, routine, small), c = spi_call(s, brg, routine, large);
  const double bytes = 2.0 * (large - small);  // SPI bytes: two per pixel
  const double cycles = (c.cycles - a.cycles) / bytes;
  const double wire = 16.0 * (brg + 1);  // eight SCK periods of 2 (BRG + 1) PBCLK cycles
  std::printf("  %-14s SCK = PBCLK/%u (%.1f MHz): %5.1f cycles (%4.1f instructions) per byte, %7.0f bytes/s; "
              "wire limit %7.0f bytes/s (%.0f%%)\n",
              routine, 2 * (brg + 1), s.mhz() / (2 * (brg + 1)), cycles, (c.instructions - a.instructions) / bytes,
              s.sysclk_hz / cycles, s.sysclk_hz / wire, 100 * wire / cycles);
}

Cost region_call(const ReportSetup& s, int bytes) {
  auto b = s.bench(Pinout::Pin44);
  const auto r = b->call("DisplayRegion", {b->new_counted(std::vector<uint8_t>(bytes, 0x3C))});
  return {r.instructions, r.cycles};
}

// A routine's bus writes as WR (RC9) shows them: the low pulse, the time from one falling
// edge to the next, and the data's setup before the rising edge that latches it.
void bus_write_cycle(const ReportSetup& s, const char* routine) {
  auto b = s.bench(Pinout::Pin44);
  for (int i = 0; i <= 9; ++i) b->host().make_output(b->pin("RC" + std::to_string(i)), i == 9);
  b->start_trace();
  if (std::string(routine) == "defineregion")
    b->call(routine, {b->new_int(10), b->new_int(20), b->new_int(5), b->new_int(4)});
  else
    b->call(routine, {b->new_counted({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA})});
  const auto wr = b->trace()->of("RC9"), d0 = b->trace()->of("RC0");
  double low = 1e18, cycle = 1e18, setup = 1e18;
  for (size_t i = 0; i + 1 < wr.size(); ++i) {
    if (wr[i].level) continue;
    low = std::min(low, static_cast<double>(wr[i + 1].cycle - wr[i].cycle));
    if (i + 2 < wr.size()) cycle = std::min(cycle, static_cast<double>(wr[i + 2].cycle - wr[i].cycle));
    for (const auto& e : d0)
      if (e.cycle <= wr[i + 1].cycle && wr[i + 1].cycle - e.cycle < 1000)
        setup = std::min(setup, static_cast<double>(wr[i + 1].cycle - e.cycle));
  }
  std::printf("  %-14s bus write: WR low %.1f ns, a write every %.1f ns at the fastest (8080-bus "
              "controllers commonly ask 15 ns low and a 66 ns cycle), data set up %.1f ns "
              "before WR rises\n",
              routine, s.ns(low), s.ns(cycle), s.ns(setup));
}

// A bench with a camera on the 44-pin chip's camera lines.
std::unique_ptr<Bench> camera_bench(const ReportSetup& s, Camera::Timing t, Camera::LineSource line) {
  auto b = s.bench(Pinout::Pin44);
  std::vector<Pin*> data;
  for (int i = 0; i < 8; ++i) data.push_back(&b->pin("RC" + std::to_string(i)));
  for (const char* p : {"RA0", "RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "RC8", "RC9"})
    b->set_digital(p, Port::Mode::Input);
  b->add_device<Camera>(b->clock(), b->pin("RA0"), b->pin("RC8"), b->pin("RC9"), data, t, std::move(line));
  return b;
}

// Whether a frame of 4 lines of 320 bytes comes in whole at this pixel clock.
bool camera_captures(const ReportSetup& s, uint64_t half_period, Cost* cost) {
  const auto line = [](uint64_t, unsigned l) {
    std::vector<uint8_t> v(320);
    for (unsigned k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(k * 7 + l);
    return v;
  };
  auto bench = camera_bench(
      s, {.half_period_cycles = half_period, .hblank = 8, .vblank = 8, .lines = 4, .bytes_per_line = 320}, line);
  Bench& b = *bench;
  const auto area = b.new_zeroed(4 * 320);
  CallResult r;
  try {
    r = b.call("ReadCamera", {area});
  } catch (const FaultError& e) {  // a clock too fast can make it store past the frame
    if (cost) *cost = {0, 0};
    std::printf("  %-14s at a half period of %llu cycles: %s\n", "ReadCamera",
                static_cast<unsigned long long>(half_period), e.what());
    return false;
  }
  if (cost) *cost = {r.instructions, r.cycles};
  if (r.signed_value() != 4 * 320) return false;
  const auto stored = b.bytes_of(area);
  for (unsigned l = 0; l < 4; ++l) {
    const auto expect = line(0, l);
    for (unsigned k = 0; k < 320; ++k)
      if (stored[l * 320 + (k ^ 1)] != expect[k]) return false;
  }
  return true;
}

// The fewest instructions ReadCamera took for a pair of bytes inside a line over captures
// at pixel clocks with half periods of 1 to `halves` cycles and 1 to 9 periods between
// lines: a pair whose every wait finds its level at its first poll takes the fewest, and
// among clocks that fast and phases that varied such pairs come. A pair is counted from
// the instruction after its first byte's store to the one after the next pair's, as the
// engine counts them (an annulled delay slot is one: it takes its cycle); the camera
// sends no zero byte, so a store shows as a zero of the area turned into the byte.
uint64_t camera_fewest_per_pair(const ReportSetup& s, uint64_t halves) {
  struct Counter : Debugger {
    std::function<void()> each;
    void started(const CodePlace&) override {}
    void before(uint32_t, PausedCpu&) override { each(); }
    void ended(const Fault*, PausedCpu&) override {}
  };
  uint64_t fewest = UINT64_MAX;
  for (uint64_t half = 1; half <= halves; ++half) {
    for (unsigned hblank = 1; hblank <= 9; ++hblank) {
      auto bench = camera_bench(
          s, {.half_period_cycles = half, .hblank = hblank, .vblank = 8, .lines = 4, .bytes_per_line = 320},
          [](uint64_t, unsigned l) {
            std::vector<uint8_t> v(320);
            for (unsigned k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(1 + (k * 7 + l) % 255);
            return v;
          });
      Bench& b = *bench;
      const uint32_t size = 38400;  // the most it stores, whatever the camera does
      const auto area = b.new_zeroed(size + 2);
      uint64_t count = 0, last_store = 0;
      uint32_t next = 1;  // the next pair's first byte
      Counter counter;
      counter.each = [&] {
        ++count;
        if (next < size && b.memory().read8(area.address + next) != 0) {
          if (last_store != 0) fewest = std::min(fewest, count - last_store);
          last_store = count;
          next += 2;
        }
      };
      b.engine().set_debugger(&counter);
      try {
        b.call("ReadCamera", {area});
      } catch (const FaultError&) {  // a clock this fast can make it store past a frame
      }
      b.engine().set_debugger(nullptr);
    }
  }
  return fewest;
}

}  // namespace

int main() {
  const std::vector<ReportSetup> setups = mxr::test::report_setups();
  for (const ReportSetup& s : setups) {
    s.print_heading();
    for (const char* routine : {"DisplayBitmap", "DisplayBuffer"})
      for (uint32_t brg : {0u, 1u}) spi_rate(s, routine, brg);

    const Cost a = region_call(s, 30), c = region_call(s, 255);
    const double per_byte = (c.cycles - a.cycles) / 225.0;
    std::printf("  %-14s %5.2f instructions, %5.2f cycles per pixel byte: %.0f bytes/s\n", "DisplayRegion",
                (c.instructions - a.instructions) / 225.0, per_byte, s.sysclk_hz / per_byte);
    for (const char* routine : {"defineregion", "DisplayRegion"}) bus_write_cycle(s, routine);

    // The fastest pixel clock (a whole number of SYSCLK cycles per half period) that loses
    // no byte.
    uint64_t lossless = 0;
    for (uint64_t half = 1; half <= 400; ++half) {
      Cost cost{};
      if (!camera_captures(s, half, &cost)) continue;
      std::printf("  %-14s fastest lossless pixel clock %.3f MHz (half period %llu cycles); "
                  "%.1f instructions per byte at that clock, waits included\n",
                  "ReadCamera", s.mhz() / (2 * half), static_cast<unsigned long long>(half),
                  static_cast<double>(cost.instructions) / (4 * 320));
      lossless = half;
      break;
    }
    // The same instructions under every profile: printed once.
    if (&s == &setups.front()) {
      const uint64_t halves = std::max<uint64_t>(lossless, 12);
      const uint64_t pair = camera_fewest_per_pair(s, halves);
      std::printf("  %-14s fast path (every wait finds its level at its first poll): %llu instructions a pair, "
                  "%.1f a byte (the fewest any pair of a line took at half periods of 1 to %llu cycles)\n",
                  "ReadCamera", static_cast<unsigned long long>(pair), pair / 2.0,
                  static_cast<unsigned long long>(halves));
    }
  }
  return 0;
}
