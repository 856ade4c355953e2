// Chip addresses by the names the bench gives them: host table slots by their service or
// variable, SFRs by their register (and CLR, SET or INV for a companion).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/bench.hpp"

namespace mxr::cli {

// "slot 11 PrintText", "AD1CON1CLR", or nothing for an address with no name.
std::optional<std::string> address_name(bench::Bench& b, uint32_t address);

// " (did you mean readADC?)" for a routine name that differs only in case from one of the
// library's, else "".
std::string routine_suggestion(const std::string& name);

}  // namespace mxr::cli
