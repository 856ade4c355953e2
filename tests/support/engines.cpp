#include "tests/support/engines.hpp"

#include "bench/engines/emulated.hpp"
#include "bench/engines/native.hpp"

namespace mxr::test {

namespace {

std::unique_ptr<bench::Engine> emulated(uint64_t seed) {
  bench::EmulatedOptions options;
  options.seed = seed;
  return std::make_unique<bench::EmulatedEngine>(options);
}

}  // namespace

const std::vector<EngineCase>& engine_cases() {
  static const std::vector<EngineCase> cases{
      {"native", [] { return std::make_unique<bench::NativeEngine>(); }},
      // Two load addresses per test: a routine that works at one place only fails one.
      {"emulated_seed1", [] { return emulated(1); }},
      {"emulated_seed2", [] { return emulated(2); }},
  };
  return cases;
}

std::string engine_case_name(const ::testing::TestParamInfo<EngineCase>& info) {
  return info.param.name;
}

}  // namespace mxr::test
