/*
 * Runs a case on a bench of its own and reduces what happened to values and text that two packages
 * can be compared by. observe turns the last call's log into one string per SFR write or host call
 * and copies the console and the RAM below the stack. digest hashes all of that, while
 * first_difference goes through two observations from the stop down to the memory and words the
 * first mismatch.
 */
#include "tools/diff/observation.hpp"

#include <cstdio>
#include <memory>

#include "bench/bench.hpp"
#include "bench/case_setting.hpp"
#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/host/layout.hpp"
#include "package/sha256.hpp"

namespace mxr::diff {

namespace {

std::string hex(uint64_t v) {
  // The longest text is "0x", 16 digits and the terminator, 19 bytes in all.
  char s[20];
  std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
  return s;
}

// A stack address handed to a service (a buffer of the routine's frame) depends on the
// frame's layout, not on behaviour; what the service did with it shows in the console
// and in later calls.
std::string argument(uint32_t word) {
  // The range is half open: a word equal to kStackTop is still printed in hex.
  if (word >= bench::layout::kStackBase && word < bench::layout::kStackTop) return "stack";
  return hex(word);
}

}  // namespace

// The instructions a call may take when its description names no bound: enough for the
// longest bounded waits of the device protocols.
constexpr uint64_t kInstructionLimit = 20'000'000;

Observation observe(const std::string& package_dir, const Case& c, int calls) {
  const describe::Description* d = describe::find(c.routine);
  bench::EmulatedOptions options;
  options.package_dir = package_dir;
  options.instruction_limit = d && d->instruction_limit ? d->instruction_limit : kInstructionLimit;
  bench::Bench b(c.pinout, std::make_unique<bench::EmulatedEngine>(options));
  // Declared after the bench, so the hold is destroyed before the bench is.
  const bench::SettingHold setting = bench::set_up_case(b, c, d && !d->devices.empty());

  bench::CallOptions call;
  call.log = true;
  call.log_reads = false;  // only the writes are compared
  call.prerequisites = false;  // the case's setting is the host's
  Observation o;
  bench::CallRecord r;
  try {
    // Each pass overwrites r, so a stop in an earlier call leaves no trace of its own in the
    // observation.
    for (int i = 0; i < calls; ++i) r = b.call(c.routine, c.args, call);
  } catch (const std::invalid_argument& e) {  // the values do not fit the host's heap
    o.fault = std::string("refused: ") + e.what();
    return o;
  }
  o.result = r.result;
  o.instructions = r.instructions;
  o.cycles = r.cycles;
  if (r.fault) o.fault = r.fault->what + " at " + hex(r.fault->address);
  for (const bench::LogEntry& e : r.log) {
    if (e.kind == bench::LogEntry::Kind::SfrWrite) {
      o.calls.push_back("SFR " + hex(e.address) + " = " + hex(e.value));
    } else if (e.kind == bench::LogEntry::Kind::HostCall) {
      std::string s = e.name + "(";
      for (size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + argument(e.args[i]);
      o.calls.push_back(s + ") -> " + hex(e.value));
    }
  }
  // The count of dropped entries becomes a last event, so two runs that kept the same entries but
  // lost different numbers still differ.
  if (r.log_dropped != 0) o.calls.push_back(std::to_string(r.log_dropped) + " more entries");
  o.console = b.host().console();
  const auto ram = b.memory().bytes(bench::Memory::kRam.base,
                                    bench::layout::kStackBase - bench::Memory::kRam.base);
  o.host_memory.assign(ram.begin(), ram.end());
  return o;
}

std::string digest(const Observation& o) {
  // A missing result is written as "-", which keeps it apart from a result of 0, written "0x0".
  std::string text = (o.result ? hex(*o.result) : "-") + '\n' + o.fault + '\n' +
                     std::to_string(o.instructions) + ' ' + std::to_string(o.cycles) + '\n';
  for (const std::string& call : o.calls) text += call + '\n';
  text += o.console + '\n';
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), o.host_memory.begin(), o.host_memory.end());
  return package::sha256_hex(bytes);
}

std::string first_difference(const Observation& before, const Observation& after) {
  if (before.fault != after.fault)
    return "stop: \"" + before.fault + "\" before, \"" + after.fault + "\" after";
  if (before.result != after.result)
    return "result: " + hex(before.result.value_or(0)) + " before, " +
           hex(after.result.value_or(0)) + " after";
  // The shared length is compared before the counts, so an inserted event is reported where the
  // sequences part: a, b, c against a, c gives event 1, not 3 events against 2.
  const size_t n = std::min(before.calls.size(), after.calls.size());
  for (size_t i = 0; i < n; ++i) {
    if (before.calls[i] != after.calls[i])
      return "event " + std::to_string(i) + ": " + before.calls[i] + " before, " +
             after.calls[i] + " after";
  }
  if (before.calls.size() != after.calls.size())
    return std::to_string(before.calls.size()) + " events before, " +
           std::to_string(after.calls.size()) + " after";
  if (before.console != after.console) return "console text differs";
  // The size of one side bounds both: equal stop texts mean that both calls were refused, with
  // empty memory, or both ran, with the same RAM range copied.
  for (size_t i = 0; i < before.host_memory.size(); ++i) {
    if (before.host_memory[i] != after.host_memory[i])
      return "host memory at " + hex(bench::Memory::kRam.base + i) + ": " +
             hex(before.host_memory[i]) + " before, " + hex(after.host_memory[i]) + " after";
  }
  return {};
}

}  // namespace mxr::diff
