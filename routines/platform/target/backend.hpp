// Target back-end: the chip itself. Absolute addresses are volatile memory, host services
// are plain O32 calls through the addresses the host table holds.
#pragma once

#include "../abi.hpp"

namespace mxr::backend {

MXR_INLINE uint32_t load32(HostAddr a) { return *reinterpret_cast<volatile uint32_t*>(a); }
MXR_INLINE void store32(HostAddr a, uint32_t v) { *reinterpret_cast<volatile uint32_t*>(a) = v; }
MXR_INLINE uint16_t load16(HostAddr a) { return *reinterpret_cast<volatile uint16_t*>(a); }
MXR_INLINE void store16(HostAddr a, uint16_t v) { *reinterpret_cast<volatile uint16_t*>(a) = v; }
MXR_INLINE uint8_t load8(HostAddr a) { return *reinterpret_cast<volatile uint8_t*>(a); }
MXR_INLINE void store8(HostAddr a, uint8_t v) { *reinterpret_cast<volatile uint8_t*>(a) = v; }

// A host object (option record, host word) at an address the host handed out.
template <class T>
MXR_INLINE T* object_at(HostAddr a) {
  return reinterpret_cast<T*>(a);
}

// The chip address of routine memory (a buffer in the routine's stack frame).
MXR_INLINE HostAddr address_of(const void* p) {
  return static_cast<HostAddr>(reinterpret_cast<uintptr_t>(p));
}

// The processor's divide: div truncates toward zero and never traps (the build leaves out
// the zero-divisor check).
MXR_INLINE int32_t divide(int32_t n, int32_t d) { return n / d; }

// Calls the host routine at fn with the O32 soft-float convention.
template <class R, class... A>
MXR_INLINE R call(HostAddr fn, A... args) {
  return reinterpret_cast<R (*)(A...)>(fn)(args...);
}

}  // namespace mxr::backend
