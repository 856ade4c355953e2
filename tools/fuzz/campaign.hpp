// A fuzz campaign: calls 0, 1, 2, ... of a seed, each a fresh case for a routine drawn
// from the call's seed, run in worker processes so that a crash of the engine ends only
// its worker (the driver records the call as an engine finding and starts another).
// The results are gathered into one table per routine, one per device state for the
// routines that wait on hardware, and the distinct findings with their smallest input.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/fuzz/fuzz_case.hpp"
#include "tools/fuzz/models.hpp"

namespace mxr::fuzz {

struct Settings {
  uint64_t seed = 1;
  uint64_t calls = 0;      // how many calls; 0: until `minutes` have passed
  double minutes = 0;
  unsigned workers = 1;
  uint64_t instruction_limit = 20'000'000;
  std::vector<std::string> routines;  // empty: every routine of the package
  std::string package_dir;            // empty: the package the build wrote
};

// A routine of the package as the campaign calls it.
struct Target {
  Model model;
  std::vector<uint8_t> code;
  bool generic = false;  // made from the parameter kinds: no description known
};
std::vector<Target> load_targets(const Settings& s);
// The target of call `index`.
size_t target_of(const std::vector<Target>& targets, uint64_t seed, uint64_t index);

struct Tally {
  uint64_t calls = 0;
  std::array<uint64_t, kOutcomes> by_outcome{};
  uint64_t max_instructions = 0, max_cycles = 0;
  uint32_t max_stack = 0;
};

struct Finding {
  std::string routine;
  Outcome outcome = Outcome::Ok;
  bool inside = true;
  bool admitted = false;  // outside: the crossed limit admits this outcome
  std::string kind, limit;
  int64_t pc_offset = -1;
  uint64_t count = 0;
  uint64_t index = 0, size = 0;  // the smallest input: call index and its size
  std::string detail;
};

struct Results {
  uint64_t calls = 0;
  double seconds = 0;
  std::vector<std::string> routines;
  std::vector<bool> generic;
  std::vector<std::array<Tally, 2>> tallies;            // [routine][inside]
  std::map<std::pair<size_t, Device>, Tally> devices;   // routines that wait on hardware
  std::map<std::string, Finding> findings;
  std::vector<std::string> engine_crashes;               // "call N (routine): signal S"

  // A finding that is a fault of a routine: inside its data model, or outside it in a way
  // its documented limit does not admit; a wait its description documents never is.
  static bool is_fault(const Finding& f) {
    return f.outcome != Outcome::DocumentedWait && (f.inside || !f.admitted);
  }
  bool failed() const;
};

Results run_campaign(const Settings& s, const std::vector<Target>& targets);
void print_report(const Settings& s, const Results& r);
// Runs one call in this process and prints the case and what happened.
int replay(const Settings& s, const std::vector<Target>& targets, uint64_t index);
// Runs `calls` calls of the seed one after the other on one bench and one engine, in a
// child process, and prints whether the emulator lived through them all (the campaign
// itself gives every call an engine of its own). The routines that wait on hardware are
// left out. Returns 0 when it did.
int soak(const Settings& s, const std::vector<Target>& targets, uint64_t calls);

}  // namespace mxr::fuzz
