#include "bench/core/fault.hpp"

#include <cstdio>

namespace mxr::bench {

std::string Fault::report() const {
  char where[64];
  std::snprintf(where, sizeof where, " at address 0x%08X, pc 0x%08X", address, pc);
  std::string r = (routine.empty() ? std::string("?") : routine) + ": " + kind + where;
  if (!detail.empty()) r += " (" + detail + ")";
  return r;
}

FaultError::FaultError(Fault f) : std::runtime_error(f.report()), fault_(std::move(f)) {}

void raise_fault(std::string kind, uint32_t address, std::string detail) {
  Fault f;
  f.kind = std::move(kind);
  f.address = address;
  f.detail = std::move(detail);
  throw FaultError(std::move(f));
}

}  // namespace mxr::bench
