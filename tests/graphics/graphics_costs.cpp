// What the graphics routines cost on the emulated engine, as a report rather than a test:
//   build/tests/graphics_costs
// Per-unit figures are differences between two calls that differ only in the number of
// units (rows, pixels, steps), so the fixed setup drops out.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/engines/emulated.hpp"

namespace {

using namespace mxr::bench;

struct Measured {
  uint64_t instructions, cycles, fills, float_calls;
};

Measured measure(const char* routine, std::initializer_list<int64_t> ints) {
  Bench b(Pinout::Pin28, std::make_unique<EmulatedEngine>());
  std::vector<HostValue> args;
  for (int64_t v : ints) args.push_back(b.new_int(v));
  const CallResult r = b.call(routine, args);
  uint64_t float_calls = 0;
  for (const auto& c : b.host().calls())
    float_calls += c.name.rfind("Float", 0) == 0 || c.name == "IntToFloat";
  return {r.instructions, r.cycles, b.host().surface().log().size(), float_calls};
}

// Instructions and cycles (at the bench's 40 MHz, host services included) per unit.
void per_unit(const char* what, const Measured& small, const Measured& large, uint64_t units,
              const char* unit) {
  std::printf(
      "%-52s %8.1f instructions, %.1f cycles per %s\n", what,
      static_cast<double>(large.instructions - small.instructions) / static_cast<double>(units),
      static_cast<double>(large.cycles - small.cycles) / static_cast<double>(units), unit);
}

void per_fill(const char* what, const Measured& small, const Measured& large) {
  std::printf("%-52s %8.1f instructions per pixel (%llu pixels)\n", what,
              static_cast<double>(large.instructions - small.instructions) /
                  static_cast<double>(large.fills - small.fills),
              static_cast<unsigned long long>(large.fills));
}

}  // namespace

int main() {
  // Triangles: the same shape over 50 and 100 rows.
  per_unit("triangle, fill only", measure("triangle", {0, 0, 40, 25, 10, 50, 1, 1}),
           measure("triangle", {0, 0, 80, 50, 20, 100, 1, 1}), 50, "row");

  // Ellipses: outlines of two sizes, and filled ones.
  per_fill("Ellipse, outline (32-bit range: 40 x 30 and 80 x 60)",
           measure("Ellipse", {100, 100, 40, 30, 1, -1}),
           measure("Ellipse", {100, 100, 80, 60, 1, -1}));
  per_fill("Ellipse, filled (20 x 15 and 40 x 30)", measure("Ellipse", {100, 100, 20, 15, 1, 2}),
           measure("Ellipse", {100, 100, 40, 30, 1, 2}));

  // Bezier curves: 500 steps, each 30 float-service calls and at most one pixel.
  for (const char* routine : {"bezier", "fbezier"}) {
    Bench b(Pinout::Pin28, std::make_unique<EmulatedEngine>());
    std::vector<HostValue> args;
    for (int64_t v : {0, 100, 40, 0, 80, 200, 120, 100}) {
      if (std::string(routine) == "bezier")
        args.push_back(b.new_int(v));
      else
        args.push_back(b.new_float(static_cast<float>(v)));
    }
    args.push_back(b.new_int(255));
    const uint64_t instructions = b.call(routine, args).instructions;
    uint64_t float_calls = 0;
    for (const auto& c : b.host().calls()) float_calls += c.name != "FillRectangle";
    const uint64_t setup = std::string(routine) == "bezier" ? 8 : 0;
    std::printf(
        "%-52s %8.1f instructions per step, %llu float calls = %llu setup + 500 x %.1f, "
        "%zu pixels\n",
        routine, static_cast<double>(instructions) / 500,
        static_cast<unsigned long long>(float_calls), static_cast<unsigned long long>(setup),
        static_cast<double>(float_calls - setup) / 500, b.host().surface().log().size());
  }

  // The wide line: the same direction at two lengths, shaded and in one colour.
  per_fill("WideBlackLine, width 3, shaded (echo on)",
           measure("WideBlackLine", {0, 0, 40, 15, 3, 0xFFFFFF, 0, 0, 0}),
           measure("WideBlackLine", {0, 0, 80, 30, 3, 0xFFFFFF, 0, 0, 0}));
  per_fill("WideBlackLine, width 3, one colour",
           measure("WideBlackLine", {0, 0, 40, 15, 3, 5, 5, 0, 0}),
           measure("WideBlackLine", {0, 0, 80, 30, 3, 5, 5, 0, 0}));
  const Measured point = measure("WideBlackLine", {5, 5, 5, 5, 1, 0xFFFFFF, 0, 0, 0});
  std::printf("%-52s %8llu float calls (setup with ed, one shade, one run test)\n",
              "WideBlackLine, single point", static_cast<unsigned long long>(point.float_calls));
  return 0;
}
