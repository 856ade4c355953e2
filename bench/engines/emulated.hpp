// The emulated engine: runs the package's machine code, byte for byte, on an emulated
// MIPS32r2 core (little-endian, O32). Each call copies the routine's bytes alone to a
// word-aligned address in the flash code area, chosen per call from a seeded generator,
// and runs it behind a memory fence until it returns to a sentinel address.
//
// Timing: chip time advances by the M4K cycle model (m4k_timing.hpp: one cycle per
// instruction, the flash wait states before each, the multiply/divide unit's stalls, the
// interlocks and the data wait states of the chip's timing profile), plus the chip's SFR
// wait cycles after each SFR access (Chip::routine_sfr_read), plus what
// host services and peripherals add (DelayUs moves the clock itself). The clock is
// brought up to date before every SFR access, before every host call and at the end of
// the call, so a peripheral sees the exact cycle the accessing instruction issues at.
//
// Fence: a call may fetch only its own bytes (and the host's trampolines), read its own
// bytes, the host table and trampolines, and read and write its stack, the host values it
// was given, the host variables the data slots point at, memory the AllocateMemory
// service handed out during the call, and the SFR window. Anything else, a CPU exception
// or reaching the instruction limit stops the call with a FaultError.
//
// Hostile host (abi_stress): at each host service the engine overwrites, after the
// service, everything O32 lets a callee change: at, a0-a3, t0-t9, hi, lo, v0/v1 beyond
// the service's result words, the caller's 16-byte argument save area and the stack
// words of the service's further arguments. The call starts with s0-s8 and gp holding
// random values and must return with them and sp as they were ("callee-saved register
// changed").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/core/random_words.hpp"
#include "bench/engines/engine.hpp"
#include "package/routine_package.hpp"

struct uc_struct;

namespace mxr::bench {

class Memory;
class RamGrants;  // the RAM a call may touch (emulated_fence.hpp)
namespace m4k {
struct RoutineCosts;  // what the cycle model works out from a routine's words (m4k_timing.hpp)
}

struct EmulatedOptions {
  static constexpr uint64_t kDefaultInstructionLimit = 100'000'000;  // 2.5 s at 40 MHz

  uint64_t seed = 1;
  uint64_t instruction_limit = kDefaultInstructionLimit;
  bool abi_stress = false;         // the hostile host described above
  // Where every call loads the routine instead of a seeded pick: a word-aligned address
  // in the code area with room for the routine (std::invalid_argument otherwise).
  std::optional<uint32_t> load_address;
  std::string package_dir;  // empty: the package the build wrote
};

class EmulatedEngine : public Engine {
 public:
  explicit EmulatedEngine(EmulatedOptions options = {});
  ~EmulatedEngine() override;

  std::string name() const override { return "emulated"; }
  // The routines of the package, as its manifest describes them.
  const package::Signature* find(const std::string& routine) override;
  RunResult run(Machine& machine, const std::string& routine,
                std::span<const HostValue> args) override;
  // Runs code that is not in the package (test-only code) the same way, entry at its
  // first byte.
  bool runs_code() const override { return true; }
  RunResult run_code(Machine& machine, const std::string& name, const std::vector<uint8_t>& code,
                     std::span<const HostValue> args) override;

  bool set_debugger(Debugger* debugger) override {
    debugger_ = debugger;
    return true;
  }

  EmulatedOptions& options() { return options_; }
  std::optional<uint64_t> instruction_limit() const override { return options_.instruction_limit; }
  uint32_t last_load_address() const { return last_load_; }
  std::optional<uint32_t> code_address() const override {
    return last_load_ != 0 ? std::optional(last_load_) : std::nullopt;
  }
  // Stack bytes the last call reached below the sp it was called with.
  uint32_t last_stack_bytes() const { return last_stack_bytes_; }
  uint32_t stack_bytes() const override { return last_stack_bytes_; }

  // Unicorn 2.0.1 crashes invalidating translated code (page_collection_lock, from
  // tb_invalidate_phys_range) after some 10^5 calls on one emulator; a fresh emulator
  // every so many calls keeps a long-lived engine clear of it.
  static constexpr uint64_t kCallsPerEmulator = 10000;

  struct Run;  // the state of one call, seen by the emulator's callbacks
  struct AccessTable;  // the placed routine's loads and stores

 private:
  RunResult execute(Machine& machine, const std::string& name, const std::vector<uint8_t>& code,
                    uint32_t entry, std::span<const HostValue> args);
  uint32_t pick_address(uint32_t size);
  uint32_t place(Memory& memory, const std::vector<uint8_t>& code);
  void attach(Memory& memory);
  void close();
  const package::RoutinePackage& routines();  // the package, read at first use

  EmulatedOptions options_;
  RandomWords random_;
  std::optional<package::RoutinePackage> package_;
  std::unique_ptr<RamGrants> ram_grants_;
  std::unique_ptr<AccessTable> accesses_;  // of the bytes at last_load_
  std::unique_ptr<m4k::RoutineCosts> costs_;  // of the bytes at last_load_, under the last call's timing
  struct Emulator;
  std::unique_ptr<Emulator> emulator_;
  Memory* attached_ = nullptr;  // whose flash and RAM the emulator maps
  uint64_t seeded_;             // the seed random_ started from
  uint32_t last_load_ = 0;      // where the placed routine's bytes are
  uint32_t last_size_ = 0;      // and how many: 0 when none are
  Debugger* debugger_ = nullptr;  // the calls run under it, when set
  uint32_t last_stack_bytes_ = 0;
};

}  // namespace mxr::bench
