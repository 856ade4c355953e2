// A marker in the bytes between a host value and the next allocation, so that a test
// can show a call wrote nothing past the value's end. (The emulated engine's fence also
// stops any read there.)
#pragma once

#include <algorithm>
#include <cstdint>

#include "bench/bench.hpp"

namespace mxr::test {

class PastTheEnd {
 public:
  PastTheEnd(bench::Bench& b, bench::HostValue v) : b_(b), at_(v.address + v.size) {
    // The heap pads each value to 8 bytes and leaves 8 more before the next one.
    size_ = ((v.size + 7) & ~7u) + 8 - v.size;
    auto bytes = b_.memory().bytes(at_, size_);
    std::fill(bytes.begin(), bytes.end(), kMarker);
  }
  bool untouched() const {
    auto bytes = b_.memory().bytes(at_, size_);
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t x) { return x == kMarker; });
  }

 private:
  static constexpr uint8_t kMarker = 0xA5;
  bench::Bench& b_;
  uint32_t at_;
  uint32_t size_;
};

}  // namespace mxr::test
