#include "mxr/tools/mxr/cost_cases.hpp"

namespace mxr::cli {

// One line per routine: a typical call, not a best or worst case, with the devices it
// talks to when it needs any.
const std::vector<CostCase> kCostCases{
    {"autorun", {}},
    {"npins", {}},
    {"mem", {"0"}},
    {"floatconv", {"1.5"}},
    {"tvals", {"0", "4294967296"}},
    {"floattestmulby2", {"1.5"}},
    {"intconv", {"x:0102030405060708", "1"}},
    {"powerof2", {"10"}},
    {"triangle", {"10", "10", "60", "30", "30", "70", "255", "65280"}},
    {"triangles", {"2", "[0,100]", "[0,0]", "[40,140]", "[20,20]", "[10,110]", "[50,50]", "[1,2]"}},
    {"Ellipse", {"100", "100", "20", "12", "255", "65280"}},
    {"bezier", {"0", "100", "40", "0", "80", "200", "120", "100", "255"}},
    {"fbezier", {"0", "100", "40", "0", "80", "200", "120", "100", "255"}},
    {"WideBlackLine", {"10", "10", "60", "30", "3", "0xFFFFFF", "0", "0", "0"}},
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
    // The display routines run on the 44-pin chip with the host's SPI1 (SCK = PBCLK / 4).
    // ReadCamera captures a frame of 8 x 4 pixels of the camera's test pattern at its 1 MHz
    // pixel clock; its fastest capture is measured in build/tests/display_costs.
    {"ReadCamera", {"z:64"}, {"camera:width=8,height=4"}},
    {"DisplayBitmap", {"44", "43", "b:F800F80007E007E0001F001FFFFFFFFF", "10", "20", "4", "2"}},
    {"SetRegion", {"10", "20", "4", "2"}},
    {"DisplayBuffer", {"x:FF000000FF000000FF"}},
    {"CompleteDisplay", {}},
    {"defineregion", {"10", "20", "4", "2"}},
    {"DisplayRegion", {"x:FF000000FF000000FF"}},
    {"pins", {"0xA5C3"}},
    // The protocol routines: the receivers' calls last as long as the device's answer
    // (an NEC frame, a PS/2 packet and the clock's idle time after it, a DHT11's 40 bits);
    // their timing is measured in build/tests/protocols_timing.
    {"NECreceive", {"1", "5"}, {"nec:pin=RB5,address=4,command=8"}},
    {"ps2", {"x:000000", "10", "40", "1", "7", "1", "8"}, {"ps2:clk=RB8,data=RB7,bytes=E075"}},
    {"dht11conv",
     {"1", "5", "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"},
     {"dht11:pin=RB5"}},
    {"Pulses", {"2", "1", "5", "[0x800001,0x00FF00]", "z:48"}},
    {"sspi", {"1", "1", "5", "1", "6", "x:01A5"}},
};

}  // namespace mxr::cli
