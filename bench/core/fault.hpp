// A stopped call: what the bench saw go wrong, where.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace mxr::bench {

struct Fault {
  std::string kind;     // "unmapped read", "fetch outside routine", "hang", ...
  uint32_t address = 0;
  uint32_t pc = 0;      // 0 when the engine has no program counter (native)
  std::string routine;
  std::string detail;
  uint64_t instructions = 0;  // retired before the stop, where the engine counts them

  std::string report() const;
};

class FaultError : public std::runtime_error {
 public:
  explicit FaultError(Fault f);
  const Fault& fault() const { return fault_; }
  Fault& fault() { return fault_; }

 private:
  Fault fault_;
};

// Throws a FaultError of the given kind at an address.
[[noreturn]] void raise_fault(std::string kind, uint32_t address, std::string detail = {});

}  // namespace mxr::bench
