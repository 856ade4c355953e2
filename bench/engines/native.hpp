// The native engine: the routines compiled for this computer against the bench back-end
// of the platform layer. Fast, and usable under sanitizers and a debugger. Each SFR
// access costs kSfrAccessCycles of chip time so that polling loops make progress.
#pragma once

#include "engine.hpp"

namespace mxr::bench {

class NativeEngine : public Engine {
 public:
  static constexpr uint64_t kSfrAccessCycles = 4;

  std::string name() const override { return "native"; }
  RunResult run(Bench& bench, const std::string& routine,
                std::span<const HostValue> args) override;
};

// True when the native build carries the routine.
bool native_has(const std::string& routine);

}  // namespace mxr::bench
