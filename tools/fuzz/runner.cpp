#include "mxr/tools/fuzz/runner.hpp"

#include <cstring>
#include <memory>

#include "mxr/bench/bench.hpp"
#include "mxr/bench/core/fault.hpp"
#include "mxr/bench/engines/emulated.hpp"
#include "mxr/bench/host/layout.hpp"
#include "mxr/routines/platform/contract/devid.hpp"
#include "mxr/bench/devices/held_level.hpp"
#include "mxr/bench/devices/level_pattern.hpp"
#include "mxr/routines/platform/contract/host.hpp"
#include "mxr/routines/platform/option_s.hpp"

namespace mxr::fuzz {

namespace {

using bench::Bench;
using bench::HostValue;
using bench::layout::kHeapEnd;
using bench::layout::kHostVarsEnd;
using bench::layout::kOptions;

// Host values go above what AllocateMemory hands out during one call.
constexpr uint32_t kArenaBase = bench::layout::kHeapBase + 0x1000;
// An unused host slot holds this address plus 4 x its number: nothing is mapped there, so
// a call or a read through it stops the call at an address that names the slot.
constexpr uint32_t kUnusedSlotMark = 0x7F000000;

uint64_t mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

void mark_unused_slots(Bench& b) {
  for (uint32_t slot = 0; slot < host::kServiceTableSlots; ++slot) {
    const uint32_t at = host::kServiceTable + 4 * slot;
    // Ids from the fill routine's on are the host's own, reached otherwise than by slot.
    if (b.memory().read32(at) == 0 || slot >= bench::Host::kFillRectangle)
      b.memory().write32(at, kUnusedSlotMark + 4 * slot);
  }
}

bool is_slot_mark(uint32_t address) {
  return address >= kUnusedSlotMark && address < kUnusedSlotMark + 4 * host::kServiceTableSlots &&
         address % 4 == 0;
}

// What the lines a protocol routine listens on do, and the host's Timer 4.
void set_up_lines(Bench& b, const Case& c) {
  auto& chip = b.chip();
  if (c.device == Device::SpiOpen) b.host().open_spi(1 + c.timer4_count % 4);
  if (c.device == Device::Timer4Stopped) {
    chip.timer4().write_con(0);
    chip.timer4().write_tmr(c.timer4_count);
  }
  for (const Case::Line& line : c.lines) {
    bench::Pin* pin = chip.ports().pin(line.port, static_cast<int>(line.bit));
    if (pin == nullptr) continue;
    switch (c.device) {
      case Device::LineHigh: b.add_device<bench::HeldLevel>(b.clock(), *pin, true); break;
      case Device::LineLow: b.add_device<bench::HeldLevel>(b.clock(), *pin, false); break;
      case Device::LineReleased: pin->set_external_pull(bench::Pin::Pull::Up); break;
      case Device::LineNoise: {
        std::vector<bench::LevelPattern::Step> steps;
        uint64_t at = 0;
        bool high = true;
        for (uint32_t gap : c.noise) {
          steps.push_back({at, high ? bench::Drive::High : bench::Drive::Low});
          at += gap;
          high = !high;
        }
        b.add_device<bench::LevelPattern>(b.clock(), *pin, steps);
        break;
      }
      default: break;
    }
  }
}

// Keeps a register-write observer for as long as the call's bench lives.
using Observers = std::vector<bench::SfrBus::Subscription>;

void set_up_device(Bench& b, const Case& c, Observers& observers) {
  if (!c.analog) {
    set_up_lines(b, c);
    return;
  }
  auto& chip = b.chip();
  double volts = c.volts;
  switch (c.device) {
    case Device::AdcStalled: chip.adc().set_stalled(true); break;
    case Device::AdcFlagStuck:
      chip.interrupts().raise(bench::irq::kAD1);
      observers.push_back(chip.sfr().subscribe([&chip](const bench::Register& r, uint32_t, uint32_t, uint32_t) {
        if (r.address == sfr::IFS0::address) chip.interrupts().raise(bench::irq::kAD1);
      }));
      break;
    case Device::InputLow: volts = 0; break;
    case Device::InputHigh: volts = 5.0; break;
    default: break;  // working
  }
  for (int pin = 1; pin <= pinout::pin_count(chip.pinout()); ++pin)
    if (chip.ports().at(pin) != nullptr) b.add_analog_source(pin, volts);
  if (c.device == Device::InputLow || c.device == Device::InputHigh)
    for (int input = bench::Adc::kTemperatureInput; input <= static_cast<int>(sfr::AD1CHS::kOpenInput); ++input)
      chip.adc().set_internal_input(input, [volts](uint64_t) { return volts; });
}

void set_up(Bench& b, const Model& m, const Case& c, Observers& observers) {
  b.chip().system().set_devid(c.devid);
  b.memory().write32(sfr::iec(0), c.iec0);
  b.memory().write32(sfr::iec(1), c.iec1);
  b.memory().write32(sfr::ifs(0), c.ifs0);
  std::memcpy(b.memory().bytes(kOptions, static_cast<uint32_t>(c.options.size())).data(),
              c.options.data(), c.options.size());
  b.host().set_mem_word(c.mem_word);
  mark_unused_slots(b);
  if (!m.devices.empty()) set_up_device(b, c, observers);
}

// Each value at its alignment (strings and byte areas off it by their misalignment), with
// a random gap of fenced bytes before the next.
std::vector<HostValue> place(Bench& b, const Case& c, Gen& g) {
  std::vector<HostValue> placed;
  uint32_t at = kArenaBase;
  for (const Value& v : c.args) {
    if (v.form == Value::Form::Null) {
      placed.push_back({0, 0});
      continue;
    }
    const uint32_t align = v.form == Value::Form::Ints ? 8 : 4;
    at = (at + static_cast<uint32_t>(g.range(8, 40)) + align - 1) / align * align + v.misalign;
    const auto size = static_cast<uint32_t>(v.bytes.size());
    if (uint64_t{at} + size > kHeapEnd) throw std::runtime_error("the case's values exceed host RAM");
    if (size != 0) std::memcpy(b.memory().bytes(at, size).data(), v.bytes.data(), size);
    placed.push_back({at, size});
    at += size;
  }
  return placed;
}

Outcome class_of_fault(const bench::Fault& f) {
  const std::string& k = f.kind;
  if (k == "hang") return Outcome::InstructionLimit;
  if (k == "callee-saved register changed") return Outcome::AbiBreach;
  if (is_slot_mark(f.address) && (k == "fetch outside routine" || k == "read outside fence"))
    return Outcome::ServiceMisuse;
  if (k.rfind("PrintText", 0) == 0) return Outcome::ServiceMisuse;  // a text without its NUL
  if (k.find("not modelled") != std::string::npos) return Outcome::EngineError;
  if (k.find("address error") != std::string::npos || k == "syscall" || k == "break" ||
      k == "trap" || k == "invalid instruction" || k == "integer overflow" ||
      k == "coprocessor unusable" || k.rfind("cpu exception", 0) == 0 || k.rfind("emulator", 0) == 0)
    return k.rfind("emulator", 0) == 0 ? Outcome::EngineError : Outcome::CpuException;
  // Outside the fence, an SFR nobody declared or one written as the chip forbids.
  return Outcome::FenceBreach;
}

// The values each service's callers pass (what the host is asked to rely on).
std::string misuse_of(const bench::ServiceCall& s) {
  auto arg = [&s](size_t i) { return i < s.args.size() ? static_cast<int32_t>(s.args[i]) : 0; };
  bool ok = true;
  if (s.name == "DelayUs") ok = arg(0) == 100 || arg(0) == 1000;
  else if (s.name == "ConfigurePin") ok = (arg(1) == 0 || arg(1) == 8) && arg(2) == 0;
  else if (s.name == "PinPortRegister") ok = arg(1) == host::kPortClearRegister || arg(1) == host::kPortSetRegister;
  else if (s.name == "FormatInteger") ok = arg(4) == 10;
  else if (s.name == "DrawLine") ok = arg(4) == 1;
  else if (s.name == "AllocateMemory") ok = arg(0) == 256;
  if (ok) return {};
  std::string text = s.name + "(";
  for (size_t i = 0; i < s.args.size(); ++i) text += (i ? ", " : "") + std::to_string(arg(i));
  return text + ")";
}

CallReport failed(Outcome o, std::string kind, std::string detail = {}) {
  CallReport r;
  r.outcome = o;
  r.kind = std::move(kind);
  r.detail = std::move(detail);
  return r;
}

// The checks made after a call that returned.
CallReport check_after(Bench& b, const Model& m, const Case& c, const std::vector<HostValue>& placed,
                       const std::vector<uint8_t>& host_vars) {
  for (const auto& s : b.host().calls())
    if (auto bad = misuse_of(s); !bad.empty()) return failed(Outcome::ServiceMisuse, "service argument", bad);
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (c.args[i].written || placed[i].size == 0) continue;
    const auto now = b.memory().bytes(placed[i].address, placed[i].size);
    if (!std::equal(now.begin(), now.end(), c.args[i].bytes.begin()))
      return failed(Outcome::FenceBreach, "wrote a value it only reads", "argument " + std::to_string(i + 1));
  }
  const auto vars = b.memory().bytes(kOptions, kHostVarsEnd - kOptions);
  const auto changed = std::mismatch(vars.begin(), vars.end(), host_vars.begin());
  if (changed.first != vars.end()) {
    char where[64];
    std::snprintf(where, sizeof where, "the byte at 0x%08X became 0x%02X",
                  kOptions + static_cast<uint32_t>(changed.first - vars.begin()), *changed.first);
    return failed(Outcome::FenceBreach, "wrote a host variable", where);
  }
  const uint32_t iec0 = b.memory().read32(sfr::iec(0));
  const uint32_t iec1 = b.memory().read32(sfr::iec(1));
  char text[96];
  if (((iec0 ^ c.iec0) & ~m.iec0_mask) != 0 || iec1 != c.iec1) {
    std::snprintf(text, sizeof text, "IEC0 0x%08X became 0x%08X", c.iec0, iec0);
    return failed(Outcome::StateBreach, "changed an interrupt enable it does not own", text);
  }
  if ((iec0 & m.iec0_mask) != m.iec0_end) {
    std::snprintf(text, sizeof text, "IEC0 0x%08X, owned bits 0x%08X should be 0x%08X", iec0, m.iec0_mask, m.iec0_end);
    return failed(Outcome::StateBreach, "left an interrupt enable other than described", text);
  }
  if (m.check_state)
    if (auto bad = m.check_state(b, c); !bad.empty()) return failed(Outcome::StateBreach, bad);
  return {};
}

}  // namespace

uint64_t call_seed(uint64_t campaign_seed, uint64_t index) { return mix(mix(campaign_seed) ^ index); }

Case make_case(const Model& model, uint64_t seed) {
  Gen g(seed);
  Case c;
  c.routine = model.routine;
  c.pinout = g.chance(0.5) ? bench::Pinout::Pin28 : bench::Pinout::Pin44;
  // Mostly the part itself, sometimes another part's identifier, any revision; or noise.
  const std::vector<uint32_t> ids{devid::kMX170F256B, devid::kMX270F256B, devid::kMX170F256D,
                                  devid::kMX270F256D, devid::kMX470F512H, devid::kMX470F512L};
  const uint32_t id = g.chance(0.7) ? devid::part_of(c.pinout) : g.pick(ids);
  c.devid = g.chance(0.9) ? devid::with_revision(id, static_cast<uint32_t>(g.bits() & 0xF))
                          : static_cast<uint32_t>(g.bits());
  c.iec0 = static_cast<uint32_t>(g.bits());
  c.iec1 = static_cast<uint32_t>(g.bits());
  c.ifs0 = g.chance(0.5) ? 0 : static_cast<uint32_t>(g.bits());
  c.options.resize(sizeof(option_s));
  for (auto& byte : c.options) byte = static_cast<uint8_t>(g.bits());
  c.mem_word = static_cast<uint32_t>(g.bits());
  model.generate(g, c);
  for (Value& v : c.args)
    if (v.form == Value::Form::Counted || v.form == Value::Form::Area)
      v.misalign = static_cast<uint32_t>(g.range(0, 3));
  return c;
}

CallReport run_case(const Model& model, const Case& c, const std::vector<uint8_t>& code,
                    uint64_t seed, uint64_t instruction_limit) {
  bench::EmulatedOptions options;
  options.seed = mix(seed);
  options.instruction_limit = instruction_limit;
  options.abi_stress = true;
  auto owned = std::make_unique<bench::EmulatedEngine>(options);
  bench::EmulatedEngine& engine = *owned;
  Bench b(c.pinout, std::move(owned));
  return run_on(b, engine, model, c, code, seed);
}

CallReport run_on(Bench& b, bench::EmulatedEngine& engine, const Model& model, const Case& c,
                  const std::vector<uint8_t>& code, uint64_t seed) {
  b.host().calls().clear();
  Observers observers;
  set_up(b, model, c, observers);
  const auto vars = b.memory().bytes(kOptions, kHostVarsEnd - kOptions);
  const std::vector<uint8_t> host_vars(vars.begin(), vars.end());

  CallReport report;
  const uint64_t start = b.clock().now();
  try {
    Gen g(mix(seed + 1));
    const std::vector<HostValue> placed = place(b, c, g);
    const bench::RunResult r = engine.run_code(b, c.routine, code, placed);
    report = check_after(b, model, c, placed, host_vars);
    report.instructions = r.instructions;
  } catch (const bench::FaultError& e) {
    const bench::Fault& f = e.fault();
    report = failed(class_of_fault(f), f.kind, f.detail);
    report.address = f.address;
    const uint32_t base = engine.last_load_address();
    if (f.pc >= base && f.pc < base + code.size()) report.pc_offset = f.pc - base;
    if (report.outcome == Outcome::InstructionLimit) {
      report.instructions = engine.options().instruction_limit;
      for (Device d : model.documented_waits)
        if (d == c.device) report.outcome = Outcome::DocumentedWait;
    }
  } catch (const std::exception& e) {
    report = failed(Outcome::EngineError, "bench error", e.what());
  }
  report.cycles = b.clock().now() - start;
  report.stack_bytes = engine.last_stack_bytes();
  return report;
}

}  // namespace mxr::fuzz
