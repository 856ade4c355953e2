// Register access by datasheet name for chip-level tests: "TRISB", "LATBSET", "TMR1".
// A companion is its register's name with CLR, SET or INV appended.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "bench/chip/chip.hpp"
#include "routines/platform/contract/register_types.hpp"

namespace mxr::test {

class SfrNames {
 public:
  explicit SfrNames(bench::Chip& chip) : chip_(chip) {}

  uint32_t address(const std::string& name) const {
    for (const auto& [suffix, offset] : {std::pair{"CLR", sfr::kClrOffset}, std::pair{"SET", sfr::kSetOffset},
                                              std::pair{"INV", sfr::kInvOffset}})
      if (name.size() > 3 && name.ends_with(suffix))
        if (const auto* r = chip_.sfr().named(name.substr(0, name.size() - 3))) return r->address + offset;
    if (const auto* r = chip_.sfr().named(name)) return r->address;
    throw std::invalid_argument("no register " + name);
  }
  uint32_t read(const std::string& name) const { return chip_.memory().read32(address(name)); }
  void write(const std::string& name, uint32_t v) const { chip_.memory().write32(address(name), v); }

 private:
  bench::Chip& chip_;
};

}  // namespace mxr::test
