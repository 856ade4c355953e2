// The engines every suite runs on. A test body is written once against a Bench and
// instantiated for each engine case.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/bench.hpp"

namespace mxr::test {

struct EngineCase {
  std::string name;  // shown in the test name: native, emulated_a, ...
  std::function<std::unique_ptr<bench::Engine>()> make;
};

const std::vector<EngineCase>& engine_cases();

// Test names and failure messages show the engine case by its name.
inline void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

// A fixture with a fresh bench on the case's engine (28-pin unless a test asks).
class OnEngine : public ::testing::TestWithParam<EngineCase> {
 protected:
  std::unique_ptr<bench::Bench> bench_ = make_bench();
  bench::Bench& b() { return *bench_; }
  std::unique_ptr<bench::Bench> make_bench(bench::Pinout p = bench::Pinout::Pin28) {
    return std::make_unique<bench::Bench>(p, GetParam().make());
  }
  void use_pinout(bench::Pinout p) { bench_ = make_bench(p); }
};

std::string engine_case_name(const ::testing::TestParamInfo<EngineCase>& info);

}  // namespace mxr::test

#define MXR_ON_EVERY_ENGINE(Suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(mxr::test::engine_cases()), \
                           mxr::test::engine_case_name)
