// An engine runs one routine call on a machine (machine.hpp). Engines share the chip,
// host and devices and differ only in how the routine's code runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/manifest.hpp"

namespace mxr::bench {

class Debugger;
class Machine;

// A host value handed to a routine: its address in chip RAM and its size in bytes.
struct HostValue {
  uint32_t address = 0;
  uint32_t size = 0;
};

struct RunResult {
  uint64_t value = 0;
  uint64_t instructions = 0;  // retired instructions; 0 where the engine cannot count
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string name() const = 0;
  // How the routine of that name is called as this engine runs it, or nullptr when the
  // engine has none; throws package::Error when its package cannot be used.
  virtual const package::Signature* find(const std::string& routine) = 0;
  // Runs the routine with the addresses of the host values as its arguments. A stopped
  // call throws FaultError.
  virtual RunResult run(Machine& machine, const std::string& routine,
                        std::span<const HostValue> args) = 0;
  // Whether it runs machine code that is not one of its routines (code built for the
  // tests, a routine of another package), and runs it so, entry at its first byte.
  virtual bool runs_code() const { return false; }
  virtual RunResult run_code(Machine&, const std::string& name, const std::vector<uint8_t>&,
                             std::span<const HostValue>) {
    throw std::invalid_argument(this->name() + " engine runs no given code (" + name + ")");
  }
  // Stack bytes the last call reached below the sp it was called with; 0 where the
  // engine cannot tell.
  virtual uint32_t stack_bytes() const { return 0; }
  // Where the last call's code was placed in chip memory (also after a fault), or
  // nothing for an engine whose code does not run from chip memory.
  virtual std::optional<uint32_t> code_address() const { return std::nullopt; }
  // The most instructions a call may retire before it is stopped, or nothing for an
  // engine that counts none.
  virtual std::optional<uint64_t> instruction_limit() const { return std::nullopt; }
  // Has the calls from now on run under the debugger (debugger.hpp), or alone again with
  // nullptr; false when this engine has no instructions to pause at.
  virtual bool set_debugger(Debugger*) { return false; }
};

}  // namespace mxr::bench
