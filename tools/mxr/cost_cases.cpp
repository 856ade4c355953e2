#include "cost_cases.hpp"

namespace mxr::cli {

// One line per routine: a typical call, not a best or worst case.
const std::vector<CostCase> kCostCases{
    {"autorun", {}},
    {"npins", {}},
    {"mem", {"0"}},
    {"floatconv", {"1.5"}},
    {"tvals", {"0", "4294967296"}},
    {"floattestmulby2", {"1.5"}},
    {"intconv", {"x:0102030405060708", "1"}},
    {"powerof2", {"10"}},
};

}  // namespace mxr::cli
