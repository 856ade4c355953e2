#include "data.h"
#include "platform.hpp"

using namespace mxr;

namespace {

// A slot of a host string array: a length byte and room for `room` text bytes. A length
// byte above the room is read as the room, so that nothing outside the slot is read
// or moved.
struct StringSlot {
  unsigned char* at;
  int32_t room;
  MXR_INLINE int32_t length() const {
    const int32_t n = at[0];
    return n < room ? n : room;
  }
};

// -1 when s1 sorts first, 1 when s2 does, 0 when they are equal: the first differing
// text byte decides as an unsigned number, otherwise the shorter string comes first.
MXR_INLINE int32_t compare(StringSlot s1, StringSlot s2) {
  const int32_t l1 = s1.length();
  const int32_t l2 = s2.length();
  const int32_t m = l1 < l2 ? l1 : l2;
  for (int32_t i = 1; i <= m; ++i) {
    if (s1.at[i] != s2.at[i]) return s1.at[i] < s2.at[i] ? -1 : 1;
  }
  if (l1 == l2) return 0;
  return l1 < l2 ? -1 : 1;
}

// Exchanges the bytes that hold either string: the length byte and as many text bytes
// as the longer one has. The rest of each slot stays where it is.
MXR_INLINE void exchange(StringSlot s1, StringSlot s2) {
  const int32_t l1 = s1.length();
  const int32_t l2 = s2.length();
  const int32_t extent = (l1 > l2 ? l1 : l2) + 1;
  for (int32_t i = 0; i < extent; ++i) {
    const unsigned char t = s1.at[i];
    s1.at[i] = s2.at[i];
    s2.at[i] = t;
  }
}

}  // namespace

// Bubble sort over all neighbouring pairs, pass after pass, until a pass exchanges
// nothing. Returns the outcome of the last comparison; 0 when there is nothing to
// compare (fewer than two strings, or a negative maximum length).
extern "C" long long int stringsort(unsigned char* sarray, long long int* nstring,
                                    long long int* maxlength) {
  const int32_t n = low_signed(nstring);
  const int32_t room = low_signed(maxlength);
  if (n < 2 || room < 0) return 0;
  const uint32_t stride = static_cast<uint32_t>(room) + 1;
  int32_t outcome = 0;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int32_t i = 1; i < n; ++i) {
      const StringSlot s1{sarray + static_cast<uint32_t>(i - 1) * stride, room};
      const StringSlot s2{s1.at + stride, room};
      outcome = compare(s1, s2);
      if (outcome == 1) {
        exchange(s1, s2);
        exchanged = true;
      }
    }
  }
  return result_signed(outcome);
}
