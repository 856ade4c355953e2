#include "mxr/tools/mxr/names.hpp"

#include "mxr/routines/platform/contract/host.hpp"

namespace mxr::cli {

std::string register_name(const bench::Register& r, uint32_t address) {
  switch (address - r.address) {
    case sfr::kClrOffset: return r.name + "CLR";
    case sfr::kSetOffset: return r.name + "SET";
    case sfr::kInvOffset: return r.name + "INV";
    default: return r.name;
  }
}

std::optional<std::string> address_name(bench::Bench& b, uint32_t address) {
  if (address >= host::kServiceTable && address < host::kServiceTable + 4 * host::kServiceTableSlots &&
      address % 4 == 0) {
    const uint32_t slot = (address - host::kServiceTable) / 4;
    const auto name = b.host().slot_name(slot);
    return "slot " + std::to_string(slot) + (name ? " " + *name : std::string(" (unused)"));
  }
  const auto& bus = b.chip().sfr();
  const uint32_t word = address & ~3u;  // a byte or halfword of the register
  if (const bench::Register* r = bus.find(word)) return register_name(*r, word);
  if (const bench::Register* r = bus.find(word & ~0xFu); r != nullptr && r->companions)
    return register_name(*r, word);
  return std::nullopt;
}

}  // namespace mxr::cli
