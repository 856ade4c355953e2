#include "data.h"
#include "platform.hpp"

using namespace mxr;

namespace {

// Both sorts move an element only when it is strictly less than the one it is compared
// with, so equal elements never move past each other.
MXR_INLINE bool element_less(const long long int* a, int32_t i, int32_t j) {
  return less_signed(load_int(a + i), load_int(a + j));
}

MXR_INLINE void exchange(long long int* a, int32_t i, int32_t j) {
  const HostInt t = load_int(a + i);
  store_int(a + i, load_int(a + j));
  store_int(a + j, t);
}

// gap × 10 / 13 truncated, split so that no count overflows 32 bits on the way.
MXR_INLINE int32_t shrink(int32_t gap) { return gap / 13 * 10 + gap % 13 * 10 / 13; }

}  // namespace

// Comb sort with the shrink factor 10/13; gaps 9 and 10 become 11. The first pass
// already uses the shrunk gap; at gap 1 passes repeat until one exchanges nothing.
extern "C" long long int combsort(long long int* a, long long int* nn) {
  const int32_t n = low_signed(nn);
  int32_t gap = n;
  bool swapped = true;
  while (gap > 1 || swapped) {
    gap = shrink(gap);
    if (gap == 9 || gap == 10)
      gap = 11;
    else if (gap < 1)
      gap = 1;
    swapped = false;
    for (int32_t j = gap; j < n; ++j) {
      if (element_less(a, j, j - gap)) {
        exchange(a, j, j - gap);
        swapped = true;
      }
    }
  }
  return 0;
}

// Shell's insertion sort with the gaps n/2, n/4, ... down to 1.
extern "C" long long int shellsort(long long int* a, long long int* nn) {
  const int32_t n = low_signed(nn);
  int32_t h = n;
  for (;;) {
    h /= 2;
    if (h == 0) return 0;
    if (h >= n) continue;  // a count below 1 halves down to 0 without a pass
    for (int32_t l = h; l < n; ++l) {
      const HostInt k = load_int(a + l);
      int32_t j = l;
      while (j >= h && less_signed(k, load_int(a + j - h))) {
        store_int(a + j, load_int(a + j - h));
        j -= h;
      }
      store_int(a + j, k);
    }
  }
}
