/*
 * Runs one generated call on a bench and sorts its ending into an Outcome. run_case builds a new
 * bench and hands it to run_on, which also takes a bench that has run calls before. There the case
 * is set up, unused service slots are marked, the host variables are copied and the call is made.
 * A fault is sorted by class_of_fault, while a call that returned goes through check_after. The
 * copy has to follow the set-up and precede the call, because a byte that differs from it is later
 * blamed on the routine.
 */
#include "tools/fuzz/runner.hpp"

#include <cstring>
#include <memory>
#include <span>

#include "bench/bench.hpp"
#include "bench/case_setting.hpp"
#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/host/layout.hpp"
#include "routines/platform/contract/host.hpp"

namespace mxr::fuzz {

namespace {

using bench::Bench;
using bench::HostValue;
using bench::layout::kHostVarsEnd;
using bench::layout::kOptions;

// An unused host slot holds this address plus 4 x its number: nothing is mapped there, so
// a call or a read through it stops the call at an address that names the slot.
constexpr uint32_t kUnusedSlotMark = 0x7F000000;

// Every step can be undone (an addition, xor-shifts, odd multipliers), so two different inputs
// never give the same output.
uint64_t mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

// A slot below the fill routine's is marked only while it reads 0, so real services keep their
// entries. Slot 5 gets 0x7F000000 + 20 = 0x7F000014.
void mark_unused_slots(Bench& b) {
  for (uint32_t slot = 0; slot < host::kServiceTableSlots; ++slot) {
    const uint32_t at = host::kServiceTable + 4 * slot;
    // Ids from the fill routine's on are the host's own, reached otherwise than by slot.
    if (b.memory().read32(at) == 0 || slot >= bench::Host::kFillRectangle)
      b.memory().write32(at, kUnusedSlotMark + 4 * slot);
  }
}

// The upper bound is exclusive, and the address must be a whole slot's: 0x7F000014 names slot 5,
// but 0x7F000015 is no mark and leaves the fault a fence breach.
bool is_slot_mark(uint32_t address) {
  return address >= kUnusedSlotMark && address < kUnusedSlotMark + 4 * host::kServiceTableSlots &&
         address % 4 == 0;
}

// A kind without a case of its own lands in the default and counts as a fence breach, so a new
// FaultKind that means something else has to be listed here.
Outcome class_of_fault(const bench::Fault& f) {
  using bench::FaultKind;
  switch (f.kind) {
    case FaultKind::Hang: return Outcome::InstructionLimit;
    case FaultKind::CalleeSavedChanged: return Outcome::AbiBreach;
    case FaultKind::FetchOutsideRoutine:
    case FaultKind::ReadOutsideFence:
      // A jump to or a read of a host service slot's mark: the service used wrongly.
      return is_slot_mark(f.address) ? Outcome::ServiceMisuse : Outcome::FenceBreach;
    case FaultKind::UnterminatedText: return Outcome::ServiceMisuse;  // a text without its NUL
    case FaultKind::NotModelled:
    case FaultKind::EmulatorError: return Outcome::EngineError;
    case FaultKind::AddressErrorOnLoad:
    case FaultKind::AddressErrorOnStore:
    case FaultKind::Syscall:
    case FaultKind::Break:
    case FaultKind::Trap:
    case FaultKind::InvalidInstruction:
    case FaultKind::IntegerOverflow:
    case FaultKind::CoprocessorUnusable:
    case FaultKind::CpuException: return Outcome::CpuException;
    default:
      // Outside the fence, an SFR nobody declared or one written as the chip forbids.
      return Outcome::FenceBreach;
  }
}

// The values each service's callers pass (what the host is asked to rely on). A graphics
// call makes thousands of services: told apart by slot, not by name.
std::string misuse_of(const bench::ServiceCall& s) {
  // A missing argument reads as 0: a DelayUs recorded without arguments is reported, while a check
  // that accepts 0 passes.
  auto arg = [&s](size_t i) { return i < s.args.size() ? static_cast<int32_t>(s.args[i]) : 0; };
  using host::Slot;
  bool ok = true;
  switch (static_cast<Slot>(s.id)) {
    case Slot::DelayUs: ok = arg(0) == 100 || arg(0) == 1000; break;
    case Slot::ConfigurePin: ok = (arg(1) == 0 || arg(1) == 8) && arg(2) == 0; break;
    case Slot::PinPortRegister: ok = arg(1) == host::kPortClearRegister || arg(1) == host::kPortSetRegister; break;
    case Slot::FormatInteger: ok = arg(4) == 10; break;
    case Slot::DrawLine: ok = arg(4) == 1; break;
    case Slot::AllocateMemory: ok = arg(0) == 256; break;
    default: break;
  }
  // Empty text means that nothing is wrong; otherwise the call is spelled out, ending in "(50)"
  // for a delay of 50.
  if (ok) return {};
  std::string text = s.name + "(";
  for (size_t i = 0; i < s.args.size(); ++i) text += (i ? ", " : "") + std::to_string(arg(i));
  return text + ")";
}

// The measurements stay at their defaults, so run_on has to put cycles and stack back after
// assigning such a report.
CallReport failed(Outcome o, std::string kind, std::string detail = {}) {
  CallReport r;
  r.outcome = o;
  r.kind = std::move(kind);
  r.detail = std::move(detail);
  return r;
}

// The checks made after a call that returned.
CallReport check_after(Bench& b, const Model& m, const Case& c, const bench::CallRecord& call,
                       std::span<const bench::ServiceCall> services, const std::vector<uint8_t>& host_vars) {
  // The checks run in a fixed order and the first that fails is the whole report: a bad service
  // argument hides a wrongly left interrupt enable.
  const std::vector<HostValue>& placed = call.placed;
  for (const auto& s : services)
    if (auto bad = misuse_of(s); !bad.empty()) return failed(Outcome::ServiceMisuse, "service argument", bad);
  for (size_t i = 0; i < c.args.size(); ++i) {
    // placed runs parallel to c.args. Arguments the routine may write, and those that take no host
    // bytes, have nothing to compare.
    if (c.args[i].written || placed[i].size == 0) continue;
    const auto now = b.memory().bytes(placed[i].address, placed[i].size);
    if (!std::equal(now.begin(), now.end(), c.args[i].bytes.begin()))
      return failed(Outcome::FenceBreach, "wrote a value it only reads", "argument " + std::to_string(i + 1));
  }
  const auto vars = b.memory().bytes(kOptions, kHostVarsEnd - kOptions);
  const auto changed = std::mismatch(vars.begin(), vars.end(), host_vars.begin());
  // Only the first differing byte is reported; its address is kOptions plus its distance from the
  // start of the range.
  if (changed.first != vars.end()) {
    char where[64];
    std::snprintf(where, sizeof where, "the byte at 0x%08X became 0x%02X",
                  kOptions + static_cast<uint32_t>(changed.first - vars.begin()), *changed.first);
    return failed(Outcome::FenceBreach, "wrote a host variable", where);
  }
  const uint32_t iec0 = b.memory().read32(sfr::iec(0));
  const uint32_t iec1 = b.memory().read32(sfr::iec(1));
  char text[96];
  // The XOR leaves the changed bits and the mask drops the owned ones: IEC0 going from 0x5 to 0x7
  // with 0x2 owned leaves 0. No IEC1 bit can be owned, so that register must be unchanged.
  if (((iec0 ^ c.iec0) & ~m.iec0_owned) != 0 || iec1 != c.iec1) {
    std::snprintf(text, sizeof text, "IEC0 0x%08X became 0x%08X", c.iec0, iec0);
    return failed(Outcome::StateBreach, "changed an interrupt enable it does not own", text);
  }
  // The masked value is compared with the whole of iec0_end, so a description must not set a bit
  // there that is absent from iec0_owned.
  if ((iec0 & m.iec0_owned) != m.iec0_end) {
    std::snprintf(text, sizeof text, "IEC0 0x%08X, owned bits 0x%08X should be 0x%08X", iec0, m.iec0_owned, m.iec0_end);
    return failed(Outcome::StateBreach, "left an interrupt enable other than described", text);
  }
  // This check is optional. It sees registers only through the reader, and text it returns becomes
  // the report's kind.
  if (m.end_state) {
    const describe::RegisterReader read = [&b](uint32_t address) { return b.memory().read32(address); };
    if (auto bad = m.end_state(read, c); !bad.empty()) return failed(Outcome::StateBreach, bad);
  }
  return {};
}

}  // namespace

// The campaign seed is mixed before the XOR; with a plain XOR, seed 1 with index 2 and seed 2 with
// index 1 would both give 3 and repeat the same call.
uint64_t call_seed(uint64_t campaign_seed, uint64_t index) { return mix(mix(campaign_seed) ^ index); }

CallReport run_case(const Model& model, const Case& c, const std::vector<uint8_t>& code,
                    uint64_t seed, uint64_t instruction_limit) {
  bench::EmulatedOptions options;
  options.seed = mix(seed);
  options.instruction_limit = instruction_limit;
  options.abi_stress = true;
  Bench b(c.pinout, std::make_unique<bench::EmulatedEngine>(options));
  return run_on(b, model, c, code, seed);
}

CallReport run_on(Bench& b, const Model& model, const Case& c, const std::vector<uint8_t>& code, uint64_t seed) {
  // Held in a named variable so that it lives until the function returns, past both the call and
  // the checks.
  const bench::SettingHold setting = bench::set_up_case(b, c, !model.devices.empty());
  mark_unused_slots(b);
  const auto vars = b.memory().bytes(kOptions, kHostVarsEnd - kOptions);
  const std::vector<uint8_t> host_vars(vars.begin(), vars.end());

  bench::CallOptions options;
  options.placement = bench::CallOptions::Placement::Apart;
  // Derived from the same call seed as the engine's mix(seed) but from a different input, so a
  // replay repeats the placement without the two sharing a value.
  options.placement_seed = mix(seed + 1);
  options.code = &code;
  options.prerequisites = false;  // the case's setting is the host's: SPI1 open or not
  options.record_host_calls = false;  // checked where the host keeps them
  // A bench used before may still hold earlier calls' services: with 120 already recorded,
  // subspan(120) leaves this call's alone to be checked.
  const size_t services_before = b.host().calls().size();
  CallReport report;
  try {
    const bench::CallRecord call = b.call(c.routine, c.args, options);
    report.cycles = call.cycles;
    report.stack_bytes = call.stack_bytes;
    if (call.fault) {
      const bench::Fault& f = *call.fault;
      const uint64_t cycles = report.cycles;
      report = failed(class_of_fault(f), f.what, f.detail);
      report.cycles = cycles;
      report.stack_bytes = call.stack_bytes;
      report.address = f.address;
      const uint32_t base = call.load_address.value_or(0);
      // With the code at 0x1000 and 0x100 bytes long, a pc of 0x1024 gives offset 0x24; a pc
      // outside the code leaves the offset at -1.
      if (f.pc >= base && f.pc < base + code.size()) report.pc_offset = f.pc - base;
      if (report.outcome == Outcome::InstructionLimit) {
        // A hang was stopped by the limit, so the limit itself is reported as the instruction
        // count.
        report.instructions = b.engine().instruction_limit().value_or(0);
        // The hang is excused only if this case's device state is among those the description says
        // the routine waits on.
        for (Device d : model.documented_waits)
          if (d == c.device) report.outcome = Outcome::DocumentedWait;
      }
    } else {
      // check_after returns a fresh report, which would otherwise wipe these two values.
      const uint64_t cycles = report.cycles;
      const uint32_t stack = report.stack_bytes;
      const auto services = std::span<const bench::ServiceCall>(b.host().calls()).subspan(services_before);
      report = check_after(b, model, c, call, services, host_vars);
      report.instructions = call.instructions;
      report.cycles = cycles;
      report.stack_bytes = stack;
    }
  } catch (const std::exception& e) {
    // An exception from the call or from the checks after it is charged to the bench, not to the
    // routine, and replaces what was measured so far.
    report = failed(Outcome::EngineError, "bench error", e.what());
  }
  return report;
}

}  // namespace mxr::fuzz
