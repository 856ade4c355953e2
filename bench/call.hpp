// The host's call procedure and what it records. call_routine(machine, engine, routine,
// values, options), which Bench::call runs on the bench's own machine and engine, does
// what the host firmware does around a routine call, the same for the CLI, mxr-diff, the
// fuzz runner, the gallery and the tests:
//
//   1. places the values (on the host heap, or apart with fenced gaps between them);
//   2. carries out the routine's host prerequisites from its description (SPI1 opened);
//   3. lets the devices reach the cycle they are ready for the call at;
//   4. records the state before (the values' bytes, console, host calls, ticks);
//   5. runs the routine, logging SFR accesses when asked;
//   6. lets the devices settle (an LED chain's latch) and takes their reports;
//   7. reads the values back: those that changed are in the record;
//   8. gives the values' heap memory back, unless a host service handed the routine
//      memory above them, which stays the routine's.
//
// A call that stops (fence, CPU exception, instruction limit) is recorded with its fault,
// not thrown; a call the bench cannot make (an unknown routine, a wrong number of values,
// a value that does not fit, an engine that refuses it) throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/fault.hpp"
#include "bench/core/timing_profile.hpp"
#include "routines/description/value.hpp"
#include "bench/engines/engine.hpp"
#include "bench/host/host.hpp"

namespace mxr::bench {

struct CallOptions {
  // Record the SFR reads and writes and the host calls in time order (CallRecord::log).
  bool log = false;
  // With log: the SFR reads too. A caller that looks only at the writes leaves them out,
  // since a polling loop's reads can fill the log and cost most of the call.
  bool log_reads = true;
  // Carry out the routine's host prerequisites (its description) before the call.
  bool prerequisites = true;
  // Copy the call's host services into the record (CallRecord::host_calls). A caller that
  // reads them from the host's own list (Host::calls) leaves them out: a graphics call
  // makes thousands, and the copy costs a tenth of its time.
  bool record_host_calls = true;
  // Where the values go: on the host heap as the host allocates them, or from the arena
  // above the heap with a seeded gap of fenced bytes before each, strings and byte areas
  // off their alignment by their misalignment (the fuzz runner: every byte next to a
  // value is one the call was not given).
  enum class Placement { Heap, Apart } placement = Placement::Heap;
  uint64_t placement_seed = 0;
  // Machine code to run in place of the packaged routine, entry at its first byte (the
  // emulated engine; code built for the tests, a package other than the engine's).
  const std::vector<uint8_t>* code = nullptr;
  // The core and bus costs this call is charged by, in place of the bench's own for it.
  std::optional<TimingProfile> timing;
};

// One entry of a call's log: what happened at which chip cycle.
struct LogEntry {
  uint64_t cycle;
  enum class Kind { HostCall, SfrRead, SfrWrite } kind;
  std::string name;            // the host service, or the SFR as addressed
  std::vector<uint32_t> args;  // a host call's argument words
  uint32_t address = 0;        // an SFR access's address
  uint64_t value = 0;          // the host call's result, the value read or written
};

// A value the routine changed, as it read back after the call.
struct ChangedValue {
  size_t index;  // of the value among the call's values
  Value now;
};

struct CallRecord {
  std::string routine;
  bool result_signed = true;
  std::optional<uint64_t> result;     // none when the call stopped
  std::optional<Fault> fault;         // why it stopped
  std::vector<HostValue> placed;      // where each value lay
  std::vector<ChangedValue> changed;  // in the order of the values
  std::string console;                // the text printed during the call
  std::vector<PinRequest> pin_requests;
  std::vector<ServiceCall> host_calls;
  std::vector<LogEntry> log;          // with CallOptions::log
  uint64_t log_dropped = 0;           // entries past the log's limit, counted only
  uint64_t instructions = 0;          // 0 where the engine counts none
  uint64_t cycles = 0;                // chip time from the call to its return
  double microseconds = 0;
  std::string timing;                 // the timing profile the cost was charged by
  std::optional<double> spi_sck_hz;   // a routine on SPI1 (its description): the SCK it ran at
  uint64_t settle_cycles = 0;         // the devices' time to finish after it
  uint64_t ticks_served = 0;          // host tick interrupts the call let through
  uint64_t tick_cycles = 0;           // the cycles their handler took from the call
  std::optional<uint32_t> load_address;  // where the emulated engine placed the code
  uint32_t stack_bytes = 0;           // the emulated engine: stack reached below sp
  std::vector<std::string> device_lines;  // what each device did or saw so far

  int64_t signed_result() const { return static_cast<int64_t>(result.value_or(0)); }
};

class Machine;

CallRecord call_routine(Machine& machine, Engine& engine, std::string_view routine, const std::vector<Value>& values,
                        const CallOptions& options = {});

// A host value's bytes allocated on the host heap as the host allocates them;
// std::runtime_error when host memory is full.
HostValue place_value(Machine& machine, const uint8_t* data, uint32_t size);

// The most entries a call's log keeps: a routine polling a register until the instruction
// limit would otherwise fill this computer's memory.
inline constexpr size_t kLogLimit = 1'000'000;

}  // namespace mxr::bench
