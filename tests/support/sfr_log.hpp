// A log of the SFR writes during a test, each with the address written (the register or a
// CLR/SET/INV companion) and the value written there, the register's state after it, the
// number of host service calls made before it and its cycle, so that a test can check the
// order and form of register writes and host calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/bench.hpp"

namespace mxr::test {

struct SfrWrite {
  std::string reg;
  std::string target;   // reg, or reg + "CLR" / "SET" / "INV" for a companion
  uint32_t written;     // the value written to the target
  uint32_t state;       // what the register reads after the write
  size_t calls_before;  // host service calls made before it
  uint64_t cycle;
};

class SfrWriteLog {
 public:
  explicit SfrWriteLog(bench::Bench& b)
      : bench_(b),
        subscription_(b.chip().sfr().subscribe(
            [this](const bench::Register& r, uint32_t address, uint32_t written, uint32_t) {
              static const char* const kSuffix[] = {"", "CLR", "SET", "INV"};
              const std::string target = r.name + kSuffix[(address - r.address) / 4 & 3];
              writes_.push_back({r.name, target, written, r.read(), bench_.host().calls().size(),
                                 bench_.clock().now()});
            })) {}
  SfrWriteLog(const SfrWriteLog&) = delete;
  SfrWriteLog& operator=(const SfrWriteLog&) = delete;

  const std::vector<SfrWrite>& writes() const { return writes_; }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& w : writes_) n.push_back(w.reg);
    return n;
  }
  // Each write as (target, value written): whole writes and companion writes told apart.
  std::vector<std::pair<std::string, uint32_t>> targets() const {
    std::vector<std::pair<std::string, uint32_t>> t;
    for (const auto& w : writes_) t.emplace_back(w.target, w.written);
    return t;
  }

 private:
  bench::Bench& bench_;
  std::vector<SfrWrite> writes_;
  bench::SfrBus::Subscription subscription_;  // last: leaves the bus before writes_ goes
};

}  // namespace mxr::test
