// 32-bit integer arithmetic as the processor does it: sums and products wrap, and a
// division truncates toward zero without trapping.
#pragma once

#include "backend.hpp"

namespace mxr {

MXR_INLINE int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
MXR_INLINE int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
MXR_INLINE int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// v itself, as a value the compiler cannot follow back into the code before it. A loop
// counter passed through it is not turned into squares and products carried from one
// iteration to the next, which would be live, and spilled, across every host call of the
// loop's body.
MXR_INLINE int32_t opaque(int32_t v) {
  __asm__("" : "+r"(v));
  return v;
}
// v, an argument, from here on taken from memory: the compiler must assume the empty asm
// changed it there, so it reads v again where it is next used. An argument used only
// after a routine's host calls is then read from its slot in the caller's argument area
// instead of being held in a saved register (a save, a restore and a move) across them.
// Each of several arguments likewise.
template <class T, class... More>
MXR_INLINE void kept_in_memory(T& v, More&... more) {
  __asm__("" : "+m"(v));
  if constexpr (sizeof...(more) > 0) kept_in_memory(more...);
}
// n / d truncated toward zero; the one overflowing quotient, -2^31 / -1, wraps to -2^31.
MXR_INLINE int32_t divide(int32_t n, int32_t d) { return backend::divide(n, d); }

}  // namespace mxr
