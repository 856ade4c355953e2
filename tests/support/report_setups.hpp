// What the timing reports measure under: each timing profile at SYSCLK 40 and 48 MHz
// (PBDIV 1), so that every timed figure is printed at both ends of what the bench cannot
// know and at the two usual clocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/engines/emulated.hpp"

namespace mxr::test {

struct ReportSetup {
  bench::TimingProfile timing;
  uint32_t sysclk_hz;

  double mhz() const { return sysclk_hz / 1e6; }
  double ns(double cycles) const { return cycles * 1e9 / sysclk_hz; }
  // A fresh bench on the emulated engine with this setup.
  std::unique_ptr<bench::Bench> bench(bench::Pinout pinout = bench::Pinout::Pin28) const {
    auto b = std::make_unique<bench::Bench>(pinout, std::make_unique<bench::EmulatedEngine>());
    b->set_clocks(sysclk_hz, 1);
    b->set_timing(timing);
    return b;
  }
  void print_heading() const {
    std::printf("-- timing %s (%s), SYSCLK = PBCLK = %.0f MHz\n", timing.name.c_str(),
                timing.describe().c_str(), mhz());
  }
};

inline std::vector<ReportSetup> report_setups() {
  std::vector<ReportSetup> setups;
  for (const std::string& name : bench::TimingProfile::names())
    for (uint32_t hz : {40'000'000u, 48'000'000u})
      setups.push_back({bench::TimingProfile::named(name), hz});
  return setups;
}

}  // namespace mxr::test
