// What the display and camera routines cost on the emulated engine at SYSCLK 40 MHz, as a
// report rather than a test:
//   build/tests/display_costs
// Per-byte figures are differences between two calls that differ only in their byte
// count, so the fixed setup drops out.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "bench/core/timing_profile.hpp"
#include "bench/devices/camera.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/setup/display_kinds.hpp"
#include "bench/engines/emulated.hpp"

namespace {

using namespace mxr::bench;

struct Cost {
  uint64_t instructions, cycles;
};

Cost spi_call(uint32_t brg, const char* routine, int pixels) {
  Bench b(Pinout::Pin28, std::make_unique<EmulatedEngine>());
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

void spi_rate(const char* routine, uint32_t brg) {
  const int small = 5, large = 85;
  const Cost a = spi_call(brg, routine, small), c = spi_call(brg, routine, large);
  const double bytes = 2.0 * (large - small);  // SPI bytes: two per pixel
  const double cycles = (c.cycles - a.cycles) / bytes;
  const double wire = 16.0 * (brg + 1);  // eight SCK periods of 2 (BRG + 1) PBCLK cycles
  std::printf("%-14s SCK = PBCLK/%u: %5.1f cycles (%4.1f instructions) per byte, %7.0f bytes/s; wire limit %7.0f "
              "bytes/s (%.0f%%)\n",
              routine, 2 * (brg + 1), cycles, (c.instructions - a.instructions) / bytes, 40e6 / cycles, 40e6 / wire,
              100 * wire / cycles);
}

Cost region_call(int bytes) {
  Bench b(Pinout::Pin44, std::make_unique<EmulatedEngine>());
  const auto r = b.call("DisplayRegion", {b.new_counted(std::vector<uint8_t>(bytes, 0x3C))});
  return {r.instructions, r.cycles};
}

// Whether a frame of 4 lines of 320 bytes comes in whole at this pixel clock, with the
// core and buses timed by `profile`.
bool camera_captures(uint64_t half_period, const char* profile, Cost* cost) {
  Bench b(Pinout::Pin44, std::make_unique<EmulatedEngine>());
  b.set_timing(TimingProfile::named(profile));
  std::vector<Pin*> data;
  for (int i = 0; i < 8; ++i) data.push_back(&b.pin("RC" + std::to_string(i)));
  Camera::Timing t{.half_period_cycles = half_period, .hblank = 8, .vblank = 8, .lines = 4, .bytes_per_line = 320};
  const auto line = [](uint64_t, unsigned l) {
    std::vector<uint8_t> v(320);
    for (unsigned k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(k * 7 + l);
    return v;
  };
  for (const char* p : {"RA0", "RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "RC8", "RC9"})
    b.set_digital(p, Port::Mode::Input);
  b.add_device<Camera>(b.clock(), b.pin("RA0"), b.pin("RC8"), b.pin("RC9"), data, t, line);
  const auto area = b.new_zeroed(4 * 320);
  CallResult r;
  try {
    r = b.call("ReadCamera", {area});
  } catch (const FaultError&) {
    return false;  // a clock too fast can run the stores past the area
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

}  // namespace

int main() {
  for (const char* routine : {"DisplayBitmap", "DisplayBuffer"})
    for (uint32_t brg : {0u, 1u}) spi_rate(routine, brg);

  const Cost a = region_call(30), c = region_call(255);
  std::printf("%-14s %5.2f instructions, %5.2f cycles per pixel byte\n", "DisplayRegion",
              (c.instructions - a.instructions) / 225.0, (c.cycles - a.cycles) / 225.0);

  // The fastest pixel clock (a whole number of SYSCLK cycles per half period) that loses
  // no byte, at both ends of the timing the model cannot settle.
  for (const char* profile : {"fast", "slow"}) {
    for (uint64_t half = 1; half <= 200; ++half) {
      Cost cost{};
      if (!camera_captures(half, profile, &cost)) continue;
      std::printf("%-14s fastest lossless pixel clock %.3f MHz (half period %llu cycles at 40 MHz, "
                  "timing %s); %.1f instructions per byte at that clock, waits included\n",
                  "ReadCamera", 40.0 / (2 * half), static_cast<unsigned long long>(half), profile,
                  static_cast<double>(cost.instructions) / (4 * 320));
      break;
    }
  }
  return 0;
}
