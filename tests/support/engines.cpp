#include "support/engines.hpp"

#include "engines/native.hpp"

namespace mxr::test {

const std::vector<EngineCase>& engine_cases() {
  static const std::vector<EngineCase> cases{
      {"native", [] { return std::make_unique<bench::NativeEngine>(); }},
  };
  return cases;
}

std::string engine_case_name(const ::testing::TestParamInfo<EngineCase>& info) {
  return info.param.name;
}

}  // namespace mxr::test
