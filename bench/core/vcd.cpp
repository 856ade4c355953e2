/*
 * Writes a trace out as VCD text. write_vcd() turns cycles into ticks, gathers the recorded
 * changes and the generated clock edges into one list sorted by time, and gives a wire to each pin
 * in that list. After the header it walks the list one timestamp at a time and writes the wires
 * whose level differs from the one last written. write_vcd_file() does the same into a file and
 * checks the stream before and after.
 */
#include "bench/core/vcd.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <unordered_map>
#include <vector>
#include <stdexcept>

namespace mxr::bench {

namespace {

// A short identifier of printable characters for the n-th wire.
std::string wire_code(size_t n) {
  // Base 94 with the lowest digit first: 0 gives "!", 93 gives "~", and 94 gives "!" followed by a
  // double quote.
  std::string code;
  do {
    code += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n != 0);
  return code;
}

std::string timescale_text(uint32_t ns) {
  switch (ns) {
    case 1: return "1 ns";
    case 10: return "10 ns";
    case 100: return "100 ns";
    case 1000: return "1 us";
  }
  throw std::invalid_argument("a VCD timescale is 1, 10, 100 or 1000 ns, not " + std::to_string(ns));
}

}  // namespace

void write_vcd(std::ostream& out, const Trace& trace, const VcdOptions& options) {
  const std::string timescale = timescale_text(options.timescale_ns);
  if (options.sysclk_hz == 0) throw std::invalid_argument("a VCD needs the SYSCLK frequency");
  // A cycle's timestamp, rounded to the nearest tick: cycles x 1e9 / (SYSCLK x ns per tick).
  const auto tick = [&](uint64_t cycle) {
    // The product passes 64 bits after some 1.8e10 cycles, about 460 s at 40 MHz, so it is done in
    // 128.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(cycle - trace.start()) * 1'000'000'000u;
    const unsigned __int128 per_tick = static_cast<unsigned __int128>(options.sysclk_hz) * options.timescale_ns;
    return static_cast<uint64_t>((scaled + per_tick / 2) / per_tick);
  };

  // Every change as a timestamp, a pin and a level: the trace's, then each clock's edges.
  struct Event {
    uint64_t t;
    const Pin* pin;
    bool level;
  };
  std::vector<Event> events;
  for (const auto& c : trace.changes()) events.push_back({tick(c.cycle), c.pin, c.level});
  const uint64_t last_cycle =
      std::max(options.end_cycle, trace.changes().empty() ? trace.start() : trace.changes().back().cycle);
  const uint64_t end = tick(last_cycle);
  std::vector<std::string> notes;
  for (const VcdClock& clock : options.clocks) {
    if (clock.hz <= 0 || clock.since > last_cycle) continue;
    const double ticks_per_half = 1e9 / options.timescale_ns / (2 * clock.hz);
    const double first = static_cast<double>(tick(std::max(clock.since, trace.start())));
    uint64_t edges = 0;
    for (; edges < VcdClock::kMaxEdges; ++edges) {
      // Each edge is reckoned from the first, so rounding errors do not add up; a 1 MHz clock at 1
      // ns per tick has 500 ticks between edges.
      const auto t = static_cast<uint64_t>(first + edges * ticks_per_half + 0.5);
      if (t >= end) break;  // an edge needs time after it to show
      events.push_back({t, clock.pin, edges % 2 == 0});
    }
    char note[200];
    std::snprintf(note, sizeof note, "%s carries a %.9g Hz clock from cycle %llu: %llu edges written%s",
                  clock.pin->name().c_str(), clock.hz, static_cast<unsigned long long>(clock.since),
                  static_cast<unsigned long long>(edges),
                  edges == VcdClock::kMaxEdges ? " (at most 100000 a clock: the rest of the trace shows none)"
                                               : "");
    notes.push_back(note);
  }
  // The sort must be stable: of several changes to a pin within one tick, the last in the list
  // gives the level written.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.t < b.t; });

  // Wires for the pins that changed, in trace order; levels by wire.
  const auto& pins = trace.pins();
  std::unordered_map<const Pin*, size_t> wire_of;
  std::vector<const Pin*> wires;
  for (const auto& e : events)
    if (wire_of.emplace(e.pin, 0).second) wires.push_back(e.pin);
  std::sort(wires.begin(), wires.end(), [&](const Pin* a, const Pin* b) {
    return std::find(pins.begin(), pins.end(), a) < std::find(pins.begin(), pins.end(), b);
  });
  for (size_t w = 0; w < wires.size(); ++w) wire_of[wires[w]] = w;

  out << "$version mx-routines bench $end\n"
      << "$comment SYSCLK " << options.sysclk_hz << " Hz; time 0 is cycle " << trace.start() << " $end\n";
  for (const std::string& note : notes) out << "$comment " << note << " $end\n";
  out << "$timescale " << timescale << " $end\n";
  for (size_t w = 0; w < wires.size(); ++w)
    out << "$var wire 1 " << wire_code(w) << ' ' << wires[w]->name() << " $end\n";
  out << "$enddefinitions $end\n";

  // Each timestamp's changes, written as the levels they end at where those differ.
  std::vector<int> written(wires.size(), -1);  // -1: nothing written yet
  std::vector<int> level(wires.size());
  // initial() throws for a pin the trace does not follow, so a clock's pin must be among the
  // traced ones.
  for (size_t w = 0; w < wires.size(); ++w) level[w] = trace.initial(*wires[w]);
  uint64_t t = 0;
  for (size_t i = 0;;) {
    for (; i < events.size() && events[i].t == t; ++i) level[wire_of[events[i].pin]] = events[i].level;
    bool stamped = false;
    for (size_t w = 0; w < wires.size(); ++w) {
      // A pulse that starts and ends within one tick leaves the level as written, so it gives
      // neither a line nor a timestamp. On the first pass the -1 makes every wire differ, which
      // puts all starting levels under time 0.
      if (written[w] == level[w]) continue;
      if (!stamped) out << '#' << t << '\n';
      stamped = true;
      written[w] = level[w];
      out << level[w] << wire_code(w) << '\n';
    }
    if (i == events.size()) break;
    t = events[i].t;
  }
  // With no wires the loop writes no timestamp at all, so the end is written even when it is 0.
  if (end > t || wires.empty()) out << '#' << end << '\n';
}

void write_vcd_file(const std::string& path, const Trace& trace, const VcdOptions& options) {
  std::ofstream out(path);
  if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  write_vcd(out, trace, options);
  // Flushing first brings out a write error that the buffer would still hide from the check.
  out.flush();
  if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace mxr::bench
