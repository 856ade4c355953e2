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
    {"combsort", {"[5,-1,3,4294967296,0,-5,2,7]", "8"}},
    {"shellsort", {"[5,-1,3,4294967296,0,-5,2,7]", "8"}},
    {"stringsort", {"b:03444F47000343415400014100000003454D5500", "4", "4"}},
    {"Ngetnextupdate",
     {"z:256", "0", "0", "8", "8",
      "[0x2020202020202020,0x2020202020202020,0x2020202020202020,0x2020202020202020,0x2020202020202020,0x2020202020202020,0x2020202020202020,0x2020202020202020]",
      "[0x2020202020202020,0x2020202020202020,0x2020202020204120,0x2020202020202020,0x2020202020202020,0x2020202020204120,0x2020202020202020,0x2020202020202020]"}},
    {"rtcgetDS", {"x:45302301311224", "z:9", "z:11"}},
    {"rtcsetDS", {"z:18", "s:23:30:45", "s:31-12-2024"}},
    {"readADC", {"23", "0"}},
    {"readinternaltemp", {"0"}},
    {"readref", {"0"}},
    {"clockon", {"1"}},
    {"clockoff", {"1"}},
    {"stopclock", {}},
    {"startclock", {}},
};

}  // namespace mxr::cli
