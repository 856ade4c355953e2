// The peripheral register bus. Each peripheral model declares its registers in a table;
// the bus dispatches 32-bit accesses and turns writes to the CLR/SET/INV companions
// (+4, +8, +0xC) into whole-register writes, once for every model. An access to an
// address no model declared is a fault, never a silent 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/memory.hpp"

namespace mxr::bench {

struct Register {
  std::string name;
  uint32_t address = 0;
  bool companions = true;                 // has CLR/SET/INV twins
  std::function<uint32_t()> read;         // the value a read returns
  std::function<void(uint32_t)> write;    // a whole-register write; empty: read-only
};

class SfrBus : public RegisterWindow {
 public:
  void add(Register r);

  uint32_t read32(uint32_t address) override;
  void write32(uint32_t address, uint32_t value) override;

  // The register declared at an address, if any (for tests and diagnostics).
  const Register* find(uint32_t address) const;
  // The register of a datasheet name (TRISB, TMR1), if declared (for tests and tools).
  const Register* named(std::string_view name) const;
  // Called after every register write (the trace hooks here): the register, the address
  // written (the register's own or one of its CLR/SET/INV companions), the value written
  // there, and the whole-register value that write came to.
  std::function<void(const Register&, uint32_t address, uint32_t written, uint32_t value)> on_write;

 private:
  enum class Op { Write, Clear, Set, Invert };
  std::map<uint32_t, Register> registers_;
};

// A register that simply holds what is written, within a mask of writable bits.
Register plain_register(std::string name, uint32_t address, uint32_t& storage,
                        uint32_t writable = 0xFFFFFFFF, bool companions = true);

}  // namespace mxr::bench
