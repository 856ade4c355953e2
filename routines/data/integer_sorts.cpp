#include "data.h"
#include "platform.hpp"

using namespace mxr;

namespace {

// Both sorts move an element only when it is strictly less than the one it is compared
// with, so equal elements never move past each other. The loops walk pointers, keep the
// elements they compare in registers and test their end at the bottom, so that a
// comparison costs its four loads, the comparison itself and the walk.

MXR_INLINE void exchange(long long int* p, long long int* q, HostInt at_p, HostInt at_q) {
  store_int(p, at_q);
  store_int(q, at_p);
}

// gap × 10 / 13 truncated, split so that no count overflows 32 bits on the way.
MXR_INLINE int32_t shrink(int32_t gap) { return gap / 13 * 10 + gap % 13 * 10 / 13; }

// One comb pass: every element from a[gap] to a[n - 1] against the one gap before it.
// Whether it exchanged anything.
MXR_INLINE bool comb_pass(long long int* a, int32_t n, int32_t gap) {
  if (gap >= n) return false;
  bool swapped = false;
  long long int* const end = a + n;
  long long int* earlier = a;
  long long int* later = a + gap;
  do {
    const HostInt x = load_int(later), y = load_int(earlier);
    if (less_signed(x, y)) {
      exchange(later, earlier, x, y);
      swapped = true;
    }
    ++earlier;
  } while (++later != end);
  return swapped;
}

// One insertion pass with gap h (below n): each element from a[h] on moves down in
// steps of h past the greater ones before it.
MXR_INLINE void insertion_pass(long long int* a, int32_t n, int32_t h) {
  long long int* const end = a + n;
  long long int* const first = a + h;  // the lowest element that has one h before it
  long long int* l = first;
  do {
    const HostInt k = load_int(l);
    HostInt before = load_int(l - h);
    if (!less_signed(k, before)) continue;  // in place already: nothing moves
    long long int* p = l;
    do {
      store_int(p, before);
      p -= h;
      if (p < first) break;
      before = load_int(p - h);
    } while (less_signed(k, before));
    store_int(p, k);
  } while (++l != end);
}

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
    swapped = comb_pass(a, n, gap);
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
    insertion_pass(a, n, h);
  }
}
