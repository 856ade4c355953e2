// Native back-end: the routines compiled for this computer run inside the bench's native
// engine. Every absolute access and every host call goes to the bench, which resolves
// it against the same memory map, chip model and host model as the emulated engine.
#pragma once

#include <type_traits>

#include "../abi.hpp"
#include "../run_fill.hpp"

namespace mxr::backend {

uint32_t load32(HostAddr a);
void store32(HostAddr a, uint32_t v);
uint16_t load16(HostAddr a);
void store16(HostAddr a, uint16_t v);
uint8_t load8(HostAddr a);
void store8(HostAddr a, uint8_t v);

// The bench memory behind a chip address.
void* native_pointer(HostAddr a);
// A chip address under which the host can reach routine memory (a stack buffer).
HostAddr address_of(const void* p);
// Calls the host routine at fn with its arguments laid out as O32 argument words.
uint64_t call_words(HostAddr fn, const uint32_t* words, unsigned count);

// The processor's divide: truncation toward zero, without the traps this computer takes
// on -2^31 / -1 (the chip wraps it to -2^31) and on a zero divisor (whose quotient the
// chip leaves unpredictable; here it is n).
MXR_INLINE int32_t divide(int32_t n, int32_t d) {
  if (d == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(n));
  if (d == 0) return n;
  return n / d;
}

// The first 64-bit value (two words) from s on, below end, that differs in either word
// from the one at the same place from d; end when none does.
MXR_INLINE const uint32_t* first_differing_value(const uint32_t* s, const uint32_t* d,
                                                 const uint32_t* end) {
  for (; s != end; s += 2, d += 2)
    if (s[0] != d[0] || s[1] != d[1]) break;
  return s;
}

// The order of two counted strings whose lengths l1 and l2 are given: the difference of
// their first differing text bytes (1 to the smaller length, as unsigned numbers), or
// l1 - l2 when there is none; negative when s1 sorts first.
MXR_INLINE int32_t text_order(const unsigned char* s1, uint32_t l1, const unsigned char* s2,
                              uint32_t l2) {
  for (uint32_t i = 1, m = l1 < l2 ? l1 : l2; i <= m; ++i)
    if (s1[i] != s2[i]) return static_cast<int32_t>(s1[i]) - static_cast<int32_t>(s2[i]);
  return static_cast<int32_t>(l1 - l2);
}

template <int SyncOffset, unsigned SyncBit, unsigned LineValidBit, unsigned ClockBit, int32_t LinePolls>
MXR_INLINE int32_t camera_frame(unsigned char*& before, const unsigned char* last, HostAddr port) {
  const auto bit = [port](int offset, unsigned n) { return (load32(port + offset) >> n & 1) != 0; };
  // Until the clock reads `high`, from a first poll and then 65,535 more.
  const auto edge = [&](bool high) {
    if (bit(0, ClockBit) == high) return true;
    for (uint32_t polls = 0xFFFF; polls != 0; --polls)
      if (bit(0, ClockBit) == high) return true;
    return false;
  };
  for (;;) {
    // Until a line starts, or the frame ends.
    for (int32_t polls = LinePolls;; --polls) {
      if (bit(SyncOffset, SyncBit)) return 0;
      if (bit(0, LineValidBit)) break;
      if (polls == 0) return -1;
    }
    do {
      if (before == last) return -2;
      unsigned char* const p = before += 2;
      p[1] = static_cast<unsigned char>(load32(port));
      if (!edge(true) || !edge(false)) return -1;
      p[0] = static_cast<unsigned char>(load32(port));
      if (!edge(true) || !edge(false)) return -1;
    } while (bit(0, LineValidBit));
  }
}

// Sends the bytes from p up to end (p < end) through a serial port polled by status: each
// byte is written to the data register, the status register is read until it shows
// `done` (no time limit), and the data register is read once and dropped.
template <HostAddr kData, HostAddr kStatus, uint32_t kDone>
MXR_INLINE void send_bytes_polled(const unsigned char* p, const unsigned char* end) {
  for (; p != end; ++p) {
    store32(kData, *p);
    while ((load32(kStatus) & kDone) == 0) {
    }
    (void)load32(kData);
  }
}

// Exchanges the bytes from a on, below a_end, with as many from b on, and leaves a and b
// past them; a_end - a is a multiple of four.
MXR_INLINE void exchange_words(unsigned char*& a, unsigned char*& b, const unsigned char* a_end) {
  for (; a != a_end; ++a, ++b) {
    const unsigned char t = *a;
    *a = *b;
    *b = t;
  }
}

template <class T>
MXR_INLINE T* object_at(HostAddr a) {
  return static_cast<T*>(native_pointer(a));
}

namespace o32 {

struct Words {
  uint32_t w[12] = {};
  unsigned n = 0;
};

template <class T>
MXR_INLINE void put(Words& words, T v) {
  if constexpr (std::is_pointer_v<T>) {
    words.w[words.n++] = address_of(v);
  } else if constexpr (sizeof(T) == 8) {
    words.n = (words.n + 1) & ~1u;  // 64-bit arguments take an aligned pair of words
    const auto bits = static_cast<uint64_t>(v);
    words.w[words.n++] = static_cast<uint32_t>(bits);
    words.w[words.n++] = static_cast<uint32_t>(bits >> 32);
  } else {
    words.w[words.n++] = static_cast<uint32_t>(v);
  }
}

}  // namespace o32

template <class R, class... A>
MXR_INLINE R call(HostAddr fn, A... args) {
  o32::Words words;
  (o32::put(words, args), ...);
  const uint64_t r = call_words(fn, words.w, words.n);
  if constexpr (!std::is_void_v<R>) return static_cast<R>(r);
}

// A triangle's runs, rows y to last, through the fill routine behind kHookSlot (both
// words read for every row), each edge's end x + s / dy with s from 0 stepped by dx, the
// second edge turned after row end unless it is last, as on the chip.
template <HostAddr kHookSlot>
MXR_INLINE void fill_runs(EdgeWalk first, EdgeWalk second, uint32_t colour, int32_t y,
                          int32_t end, int32_t last) {
  const auto sum = [](int32_t a, int32_t b) {  // wrapping, as the chip adds and subtracts
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  const auto difference = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  for (int32_t s0 = 0, s1 = 0;; y = sum(y, 1)) {
    const int32_t a = sum(first.x, divide(s0, first.dy));
    const int32_t b = sum(second.x, divide(s1, second.dy));
    s0 = sum(s0, first.dx);
    s1 = sum(s1, second.dx);
    call<void>(load32(load32(kHookSlot)), b < a ? b : a, y, b < a ? a : b, y, colour);
    if (y == last) return;
    if (y == end) {
      second = {sum(second.x, second.dx), difference(first.dx, second.dx),
                difference(first.dy, second.dy)};
      s1 = 0;
    }
  }
}

}  // namespace mxr::backend
