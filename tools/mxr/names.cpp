/*
 * Finds readable names for chip addresses, trying the host's service table before the SFR bus, and
 * suggests a catalog routine for a name typed in the wrong case.
 */
#include "tools/mxr/names.hpp"

#include <cctype>

#include "routines/catalog.hpp"

#include "routines/platform/contract/host.hpp"

namespace mxr::cli {

std::optional<std::string> address_name(bench::Bench& b, uint32_t address) {
  if (address >= host::kServiceTable && address < host::kServiceTable + 4 * host::kServiceTableSlots &&
      address % 4 == 0) {
    // Slots are four bytes wide, so kServiceTable + 44 is slot 11.
    const uint32_t slot = (address - host::kServiceTable) / 4;
    const auto name = b.host().slot_name(slot);
    return "slot " + std::to_string(slot) + (name ? " " + *name : std::string(" (unused)"));
  }
  const auto& bus = b.chip().sfr();
  const uint32_t word = address & ~3u;  // a byte or halfword of the register
  // The exact address goes first, so a register of its own at offset 4, 8 or 12 is not taken for a
  // companion of the block's base.
  if (const bench::Register* r = bus.find(word)) return bench::register_name(*r, word);
  if (const bench::Register* r = bus.find(word & ~0xFu); r != nullptr && r->companions)
    return bench::register_name(*r, word);
  return std::nullopt;
}

std::string routine_suggestion(const std::string& name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const catalog::Routine& r : catalog::routines())
    if (r.name != name && lower(r.name) == lower(name)) return " (did you mean " + r.name + "?)";
  return "";
}

}  // namespace mxr::cli
