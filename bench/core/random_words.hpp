// The 64-bit Mersenne Twister's words: for every seed, the very sequence std::mt19937_64
// gives (so that what an engine draws from a seed stays what it drew before), made a
// whole state at a time and tempered in the same pass. A draw is then a load: the hostile
// host draws some twenty words at each host service, where the word-by-word generator
// cost more than the service.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxr::bench {

class RandomWords {
 public:
  using result_type = uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~uint64_t{0}; }

  explicit RandomWords(uint64_t seed = kDefaultSeed) { this->seed(seed); }
  void seed(uint64_t seed) {
    state_[0] = seed;
    for (size_t i = 1; i < kWords; ++i) state_[i] = kInitMultiplier * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
    next_ = kWords;
  }
  result_type operator()() {
    if (next_ == kWords) refill();
    return words_[next_++];
  }

 private:
  // The generator's parameters (word size 64, degree 312, middle word 156, 31 low bits).
  static constexpr uint64_t kDefaultSeed = 5489;
  static constexpr size_t kWords = 312, kMiddle = 156;
  static constexpr uint64_t kInitMultiplier = 6364136223846793005u;
  static constexpr uint64_t kUpperMask = 0xFFFFFFFF80000000u, kLowerMask = 0x7FFFFFFFu;
  static constexpr uint64_t kMatrix = 0xB5026F5AA96619E9u;

  static constexpr uint64_t twist(uint64_t upper_from, uint64_t lower_from) {
    const uint64_t y = (upper_from & kUpperMask) | (lower_from & kLowerMask);
    return (y >> 1) ^ (-(y & 1) & kMatrix);
  }
  // The next state, then its words tempered: straight loops the compiler vectorizes. Out
  // of line, so that a draw inlines to a load.
  [[gnu::noinline]] void refill() {
    for (size_t i = 0; i < kWords - kMiddle; ++i) state_[i] = state_[i + kMiddle] ^ twist(state_[i], state_[i + 1]);
    for (size_t i = kWords - kMiddle; i < kWords - 1; ++i)
      state_[i] = state_[i + kMiddle - kWords] ^ twist(state_[i], state_[i + 1]);
    state_[kWords - 1] = state_[kMiddle - 1] ^ twist(state_[kWords - 1], state_[0]);
    for (size_t i = 0; i < kWords; ++i) {
      uint64_t z = state_[i];
      z ^= (z >> 29) & 0x5555555555555555u;
      z ^= (z << 17) & 0x71D67FFFEDA60000u;
      z ^= (z << 37) & 0xFFF7EEE000000000u;
      words_[i] = z ^ (z >> 43);
    }
    next_ = 0;
  }

  uint64_t state_[kWords];
  uint64_t words_[kWords];
  size_t next_;
};

}  // namespace mxr::bench
