// What the device-protocol suites share: a bench on every engine with the host's pin setup,
// the pins' trace, and the trace read back by a sigrok decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/core/vcd.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sigrok.hpp"

namespace mxr::test {

class ProtocolBench : public OnEngine {
 protected:
  bench::Pin& pin(const char* name) { return b().pin(name); }
  bool emulated() { return b().engine().name() != "native"; }
  uint64_t us(double microseconds) { return b().clock().cycles_in_us(microseconds); }

  // The trace of every pin from now on, saved as a VCD file (timescale in ns) on request.
  void start_trace() { b().start_trace(); }
  std::string save_trace(const std::string& name, uint32_t timescale_ns) {
    const std::string path = temp_path(name);
    bench::write_vcd_file(
        path, *b().trace(),
        bench::VcdOptions{b().clock().sysclk_hz(), b().clock().now(), timescale_ns});
    return path;
  }
};

// The registers a call writes, each named by the address written (TMR1, LATBSET,
// T4CONCLR) and listed once, in the order first written. A whole-register write of a
// control register (TxCON) is listed with its value, one entry per value: "T1CON=0x8010".
class RegisterWrites {
 public:
  explicit RegisterWrites(bench::SfrBus& bus)
      : subscription_(
            bus.subscribe([this](const bench::Register& r, uint32_t address, uint32_t written,
                                 uint32_t) { note(r, address, written); })) {}
  const std::vector<std::string>& distinct() const { return distinct_; }

 private:
  void note(const bench::Register& r, uint32_t address, uint32_t written) {
    static const char* const kCompanion[] = {"", "CLR", "SET", "INV"};
    std::string name = r.name + kCompanion[(address - r.address) / 4];
    if (address == r.address && r.name.ends_with("CON")) {
      char value[16];
      std::snprintf(value, sizeof value, "=0x%04X", written);
      name += value;
    }
    for (const std::string& seen : distinct_)
      if (seen == name) return;
    distinct_.push_back(name);
  }

  std::vector<std::string> distinct_;
  bench::SfrBus::Subscription subscription_;
};

// The annotation texts sigrok-cli prints for a decoder run, "decoder-1: " taken off.
inline std::vector<std::string> sigrok_annotations(const std::vector<std::string>& args) {
  const SigrokRun run = run_sigrok(args);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) lines.push_back(line.substr(colon + 2));
  }
  return lines;
}

}  // namespace mxr::test
