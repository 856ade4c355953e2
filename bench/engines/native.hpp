// The native engine: the routines compiled for this computer against the native back-end
// of the platform layer. Fast, and usable under sanitizers and a debugger. It counts no
// instructions: before each SFR access it charges kCyclesBeforeSfrAccess as the time of
// the code that led to it, so that polling loops make progress; the access itself is
// timed as on the emulated engine (Chip::routine_sfr_read).
// A call that makes more SFR accesses than its limit is stopped as a hang (a routine
// polling a flag that never sets); a loop that touches no SFR is not guarded here.
#pragma once

#include "bench/engines/engine.hpp"

namespace mxr::bench {

class NativeEngine : public Engine {
 public:
  static constexpr uint64_t kCyclesBeforeSfrAccess = 4;
  static constexpr uint64_t kDefaultSfrAccessLimit = 10'000'000;  // 1 s of chip time

  explicit NativeEngine(uint64_t sfr_access_limit = kDefaultSfrAccessLimit)
      : sfr_access_limit_(sfr_access_limit) {}
  uint64_t sfr_access_limit() const { return sfr_access_limit_; }
  void set_sfr_access_limit(uint64_t limit) { sfr_access_limit_ = limit; }

  std::string name() const override { return "native"; }
  // The routines this build compiled in, as the catalog describes them.
  const package::Signature* find(const std::string& routine) override;
  RunResult run(Machine& machine, const std::string& routine,
                std::span<const HostValue> args) override;

 private:
  uint64_t sfr_access_limit_;
};

// True when the native build carries the routine.
bool native_has(const std::string& routine);

}  // namespace mxr::bench
