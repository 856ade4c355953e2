#include "mxr/tools/diff/observation.hpp"

#include <cstdio>
#include <memory>

#include "mxr/bench/bench.hpp"
#include "mxr/bench/core/fault.hpp"
#include "mxr/bench/engines/emulated.hpp"
#include "mxr/bench/host/layout.hpp"

namespace mxr::diff {

namespace {

std::string hex(uint64_t v) {
  char s[20];
  std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
  return s;
}

// A stack address handed to a service (a buffer of the routine's frame) depends on the
// frame's layout, not on behaviour; what the service did with it shows in the console
// and in later calls.
std::string argument(uint32_t word) {
  if (word >= bench::layout::kStackBase && word < bench::layout::kStackTop) return "stack";
  return hex(word);
}

}  // namespace

std::string Case::describe() const {
  std::string s = routine;
  for (const CaseValue& v : args) {
    s += ' ';
    if (v.kind == CaseValue::Kind::Bytes) {
      s += "b:";
      for (uint8_t b : v.bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", b);
        s += h;
      }
    } else if (v.ints.size() == 1) {
      s += std::to_string(v.ints[0]);
    } else {
      s += '[';
      for (size_t i = 0; i < v.ints.size(); ++i) s += (i ? "," : "") + std::to_string(v.ints[i]);
      s += ']';
    }
  }
  return s;
}

Observation observe(const std::string& package_dir, const Case& c) {
  bench::EmulatedOptions options;
  options.package_dir = package_dir;
  bench::Bench b(bench::Pinout::Pin28, std::make_unique<bench::EmulatedEngine>(options));
  std::vector<bench::HostValue> args;
  for (const CaseValue& v : c.args)
    args.push_back(v.kind == CaseValue::Kind::Ints ? b.new_ints(v.ints) : b.new_bytes(v.bytes));

  if (c.prepare) c.prepare(b);

  Observation o;
  size_t logged = 0;  // host service calls already in o.calls
  auto log_service_calls = [&] {
    const auto& calls = b.host().calls();
    for (; logged < calls.size(); ++logged) {
      std::string s = calls[logged].name + "(";
      for (size_t i = 0; i < calls[logged].args.size(); ++i)
        s += (i ? ", " : "") + argument(calls[logged].args[i]);
      o.calls.push_back(s + ") -> " + hex(calls[logged].result));
    }
  };
  const auto sfr_writes = b.chip().sfr().subscribe(
      [&](const bench::Register&, uint32_t address, uint32_t written, uint32_t) {
        log_service_calls();
        o.calls.push_back("SFR " + hex(address) + " = " + hex(written));
      });
  try {
    const bench::CallResult r = b.call(c.routine, args);
    o.result = r.value;
    o.instructions = r.instructions;
  } catch (const bench::FaultError& e) {
    o.fault = e.fault().kind + " at " + hex(e.fault().address);
  }

  log_service_calls();
  o.console = b.host().console();
  const auto ram = b.memory().bytes(bench::Memory::kRam.base,
                                    bench::layout::kStackBase - bench::Memory::kRam.base);
  o.host_memory.assign(ram.begin(), ram.end());
  return o;
}

std::string first_difference(const Observation& before, const Observation& after) {
  if (before.fault != after.fault)
    return "stop: \"" + before.fault + "\" before, \"" + after.fault + "\" after";
  if (before.result != after.result)
    return "result: " + hex(before.result.value_or(0)) + " before, " +
           hex(after.result.value_or(0)) + " after";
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
  for (size_t i = 0; i < before.host_memory.size(); ++i) {
    if (before.host_memory[i] != after.host_memory[i])
      return "host memory at " + hex(bench::Memory::kRam.base + i) + ": " +
             hex(before.host_memory[i]) + " before, " + hex(after.host_memory[i]) + " after";
  }
  return {};
}

}  // namespace mxr::diff
