// What an engine offers a debugger: it is told where a call's code was placed, asked
// before each instruction of that code whether to pause there, and told how the call
// ended, with the processor readable and writable while it waits.
#pragma once

#include <cstdint>
#include <string>

#include "bench/core/fault.hpp"

namespace mxr::bench {

// The processor of a paused call. Registers by the MIPS debug numbering: 0-31 the general
// registers, 32 status, 33 lo, 34 hi, 35 badvaddr, 36 cause, 37 pc.
class PausedCpu {
 public:
  static constexpr unsigned kStatus = 32, kLo = 33, kHi = 34, kBadVaddr = 35, kCause = 36, kPc = 37;
  static constexpr unsigned kRegisters = 38;

  virtual ~PausedCpu() = default;
  virtual uint32_t reg(unsigned n) const = 0;
  // False for a register that cannot be changed while paused (pc, the coprocessor 0 ones).
  virtual bool set_reg(unsigned n, uint32_t value) = 0;
};

// Where an engine put a call's code.
struct CodePlace {
  std::string routine;
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t entry = 0;  // the entry's offset in the code
};

class Debugger {
 public:
  virtual ~Debugger() = default;
  // The call is about to run its code, placed there.
  virtual void started(const CodePlace& place) = 0;
  // Before the instruction at pc runs; returns when the call is to go on.
  virtual void before(uint32_t pc, PausedCpu& cpu) = 0;
  // The call has returned (fault null) or stopped with the fault; the processor is as it
  // was left. Returns when the debugger lets the call's end be reported.
  virtual void ended(const Fault* fault, PausedCpu& cpu) = 0;
};

}  // namespace mxr::bench
