// A log of the SFR writes during a test, each with the register's state after it, the
// number of host service calls made before it and its cycle, so that a test can check the
// order of register writes and host calls.
#pragma once

#include <string>
#include <vector>

#include "bench.hpp"

namespace mxr::test {

struct SfrWrite {
  std::string reg;
  uint32_t state;       // what the register reads after the write
  size_t calls_before;  // host service calls made before it
  uint64_t cycle;
};

class SfrWriteLog {
 public:
  explicit SfrWriteLog(bench::Bench& b) : bench_(b) {
    b.chip().sfr().on_write = [this](const bench::Register& r, uint32_t) {
      writes_.push_back({r.name, r.read(), bench_.host().calls().size(), bench_.clock().now()});
    };
  }
  ~SfrWriteLog() { bench_.chip().sfr().on_write = nullptr; }
  SfrWriteLog(const SfrWriteLog&) = delete;
  SfrWriteLog& operator=(const SfrWriteLog&) = delete;

  const std::vector<SfrWrite>& writes() const { return writes_; }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& w : writes_) n.push_back(w.reg);
    return n;
  }

 private:
  bench::Bench& bench_;
  std::vector<SfrWrite> writes_;
};

}  // namespace mxr::test
