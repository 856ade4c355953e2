#include "bench/engines/emulated_fence.hpp"

#include <algorithm>

namespace mxr::bench {

void RamGrants::change(uint32_t base, uint32_t end, int by) {
  const uint64_t from = std::max<uint64_t>(base, Memory::kRam.base);
  const uint64_t to = std::min<uint64_t>(end, uint64_t{Memory::kRam.base} + Memory::kRam.size);
  if (from >= to) return;
  for (uint64_t a = from; a < to; ++a) count_[a - Memory::kRam.base] += by;
  for (uint64_t page = (from - Memory::kRam.base) / kPage;
       page <= (to - 1 - Memory::kRam.base) / kPage; ++page) {
    const auto* first = count_.data() + page * kPage;
    whole_[page] = std::find(first, first + kPage, 0) == first + kPage;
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
