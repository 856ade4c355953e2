// What an emulated call may touch: the grants of its memory fence. The emulated engine's
// memory hook (emulated.cpp) asks them about every load and store; the rules are in
// docs/bench.md ("Memory fence").
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "bench/core/memory.hpp"
#include "bench/engines/engine.hpp"
#include "bench/host/layout.hpp"

namespace mxr::bench {

// What every call may read and write: the host variables and the stack.
inline constexpr std::pair<uint32_t, uint32_t> kRamGrantedToEveryCall[] = {
    {layout::kOptions, layout::kHostVarsEnd}, {layout::kStackBase, layout::kStackTop}};

// A range of memory the running call may touch, and how.
struct Grant {
  uint32_t base, end;
  bool write;
};

// The RAM bytes a call may read and write, as a count per byte of the grants that cover
// it, and per page the bytes no grant covers: checking an access is a look-up, not a walk
// of the grants, and inside a wholly granted page (the interior of a large value, the
// stack) not even a look-up per byte.
class RamGrants {
 public:
  void add(uint32_t base, uint32_t end) { change(base, end, +1); }
  void remove(uint32_t base, uint32_t end) { change(base, end, -1); }
  bool cover(uint32_t address, uint32_t size) const {
    const uint32_t offset = address - Memory::kRam.base;
    if (offset >= count_.size() || count_.size() - offset < size) return false;
    if (holes_[offset / kPage] == 0 && (offset + size - 1) / kPage == offset / kPage) return true;
    for (uint32_t i = 0; i < size; ++i)
      if (count_[offset + i] == 0) return false;
    return true;
  }

 private:
  static constexpr uint32_t kPage = 4096;
  void change(uint32_t base, uint32_t end, int by);
  // Arrays in the object, not behind pointers: one hop fewer on every access.
  std::array<uint8_t, Memory::kRam.size> count_{};
  std::array<uint16_t, Memory::kRam.size / kPage> holes_ = [] {
    std::array<uint16_t, Memory::kRam.size / kPage> all;
    all.fill(kPage);
    return all;
  }();
};

// The grants of one call's host values, in the RAM table for as long as the call runs.
class ValueGrants {
 public:
  ValueGrants(RamGrants& table, std::span<const HostValue> values) : table_(table), values_(values) {
    for (const HostValue& v : values_) table_.add(v.address, v.address + v.size);
  }
  ~ValueGrants() {
    for (const HostValue& v : values_) table_.remove(v.address, v.address + v.size);
  }
  ValueGrants(const ValueGrants&) = delete;
  ValueGrants& operator=(const ValueGrants&) = delete;

 private:
  RamGrants& table_;
  std::span<const HostValue> values_;
};

// The machine memory an access really reaches. The emulator maps every segment onto the
// same physical memory, so an address outside kseg0 and kseg1 (a null pointer, say)
// reaches RAM or flash through its low 29 bits; 0 when it reaches neither.
uint32_t landing(uint32_t address, uint32_t size);

}  // namespace mxr::bench
