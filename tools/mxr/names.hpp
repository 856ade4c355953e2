// Chip addresses by the names the bench gives them: host table slots by their service or
// variable, SFRs by their register (and CLR, SET or INV for a companion).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mxr/bench/bench.hpp"

namespace mxr::cli {

// The register as the address reaches it: "AD1CON1", or "AD1CON1SET" for a companion.
std::string register_name(const bench::Register& r, uint32_t address);

// "slot 11 PrintText", "AD1CON1CLR", or nothing for an address with no name.
std::optional<std::string> address_name(bench::Bench& b, uint32_t address);

}  // namespace mxr::cli
