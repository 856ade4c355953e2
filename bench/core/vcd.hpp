// A trace as a Value Change Dump: one 1-bit wire per pin that changed, named by the pin
// (RA0, RB5, ...) and declared outside any scope, so logic analyser software takes the
// names as they are (sigrok-cli -I vcd) and waveform viewers show them at the top level.
//
// Time 0 is the trace's start. The timescale is 1 ns unless asked otherwise: a cycle is
// 25 ns at 40 MHz and 20 ns at 50 MHz exactly, and 20.83 ns at 48 MHz, where each cycle's
// time is rounded to the nearest ns (within 0.5 ns, and consecutive cycles stay at least
// 20 ticks apart), so every cycle has a time of its own at each supported SYSCLK. Changes
// that round to one timestamp are written as the level they ended at. The file ends
// with a timestamp at the end cycle, so the last levels have a duration. A clock given in
// the options is written as edges on its pin's wire.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/core/trace.hpp"

namespace mxr::bench {

// A clock a peripheral puts on a pin (the reference clock output on RB6): the trace holds
// no edges of it, so the file gets them written in, from `since` to the file's end, at
// most kMaxEdges of them (a comment in the file says where they stop).
struct VcdClock {
  static constexpr uint64_t kMaxEdges = 100'000;
  const Pin* pin;
  double hz;
  uint64_t since;  // the cycle the clock came on (a rising edge)
};

struct VcdOptions {
  uint32_t sysclk_hz;
  uint64_t end_cycle;          // the trace's last moment (at or after its last change)
  uint32_t timescale_ns = 1;   // 1, 10, 100 or 1000; above a cycle's length, cycles merge
  std::vector<VcdClock> clocks = {};  // clocks written as edges (a default, so a brace list may leave it out)
};

void write_vcd(std::ostream& out, const Trace& trace, const VcdOptions& options);
// Throws std::runtime_error naming the path when it cannot be written.
void write_vcd_file(const std::string& path, const Trace& trace, const VcdOptions& options);

}  // namespace mxr::bench
