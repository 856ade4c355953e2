#include "data.h"
#include "platform.hpp"

// Built without the loop optimizer: the induction variable it adds to the exchange costs
// a register, an instruction in every exchange and 4 bytes.
#pragma GCC optimize("no-tree-loop-optimize")

using namespace mxr;

namespace {

// The length of the string in a slot with room for `room` text bytes. A length byte above
// the room is read as the room, so that nothing outside the slot is read or moved.
MXR_INLINE uint32_t length(const unsigned char* slot, uint32_t room) {
  const uint32_t n = slot[0];
  return n < room ? n : room;
}

MXR_INLINE void swap_byte(unsigned char* s1, unsigned char* s2) {
  const unsigned char t = *s1;
  *s1 = *s2;
  *s2 = t;
}

// Exchanges the first `extent` bytes (at least 1) of two slots: four a round through
// word accesses when `by_words`, then one by one.
MXR_INLINE void exchange(unsigned char* s1, unsigned char* s2, uint32_t extent, bool by_words) {
  unsigned char* const end = s1 + extent;
  if (by_words) backend::exchange_words(s1, s2, s1 + (extent & ~3u));
  while (s1 != end) swap_byte(s1++, s2++);
}

}  // namespace

// Bubble sort over all neighbouring pairs, pass after pass, until a pass exchanges
// nothing. Returns the outcome of the last comparison; 0 when there is nothing to
// compare (fewer than two strings, or a negative maximum length).
extern "C" long long int stringsort(unsigned char* sarray, long long int* nstring,
                                    long long int* maxlength) {
  const int32_t n = low_signed(nstring);
  const int32_t maximum = low_signed(maxlength);
  if (n < 2 || maximum < 0) return 0;
  const uint32_t room = static_cast<uint32_t>(maximum);
  const uint32_t stride = room + 1;
  unsigned char* const last = sarray + static_cast<uint32_t>(n - 1) * stride;
  // The last comparison's order: negative when its first string sorts first, positive
  // when the second does, 0 when they are equal (the platform's counted-string compare).
  int32_t order = 0;
  uint32_t exchanged;  // the extent of the pass's last exchange, at least 1; 0 for none
  do {
    exchanged = 0;
    // Each pair's second string is the next pair's first: the one that stayed, or the
    // one that moved up by the exchange. Its length is carried over.
    unsigned char* s1 = sarray;
    uint32_t l1 = length(s1, room);
    do {
      unsigned char* const s2 = s1 + stride;
      const uint32_t l2 = length(s2, room);
      order = backend::text_order(s1, l1, s2, l2);
      if (order > 0) {
        // The bytes that hold either string: the length byte and as many text bytes as
        // the longer one has. The rest of each slot stays where it is.
        const uint32_t extent = (l1 > l2 ? l1 : l2) + 1;
        // Word rounds read the whole aligned words around the bytes they move: up to
        // three bytes before s1 and after the bytes taken from s2, which lie in the
        // neighbouring slots except before slot 0 and after the last slot. The pairs
        // with those two slots go byte by byte.
        exchange(s1, s2, extent, s1 != sarray && s2 != last);
        exchanged = extent;
      } else {
        l1 = l2;
      }
      s1 = s2;
    } while (s1 != last);
  } while (exchanged);
  // The last pass exchanged nothing, so its last order is not positive.
  return result_signed(order < 0 ? -1 : 0);
}
