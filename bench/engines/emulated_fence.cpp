/*
 * Keeps the per-byte grant counts and the per-page hole totals in step as grants come and go, and
 * folds an address onto the RAM or flash behind it.
 */
#include "bench/engines/emulated_fence.hpp"

#include <algorithm>

namespace mxr::bench {

void RamGrants::change(uint32_t base, uint32_t end, int by) {
  const uint64_t from = std::max<uint64_t>(base, Memory::kRam.base);
  const uint64_t to = std::min<uint64_t>(end, uint64_t{Memory::kRam.base} + Memory::kRam.size);
  if (from >= to) return;
  for (uint64_t offset = from - Memory::kRam.base; offset < to - Memory::kRam.base; ++offset) {
    uint8_t& count = count_[offset];
    const bool was_covered = count != 0;
    count = static_cast<uint8_t>(count + by);
    // Holes change only when a count enters or leaves zero: a second overlapping grant, 1 to 2,
    // leaves the page total alone.
    if (was_covered == (count != 0)) continue;
    uint16_t& holes = holes_[offset / kPage];
    holes = static_cast<uint16_t>(was_covered ? holes + 1 : holes - 1);
  }
}

uint32_t landing(uint32_t address, uint32_t size) {
  for (const Region& m : {Memory::kRam, Memory::kFlash}) {
    const uint32_t alias = (m.base & 0xE0000000) | (address & 0x1FFFFFFF);
    if (m.contains(alias, size)) return alias;
  }
  return 0;
}

}  // namespace mxr::bench
