// triangle and triangles with vertices near the ends of the 32-bit range: rows next to
// -2^31 and 2^31 - 1, and columns so far apart that the edge sums and products wrap. Each
// fill is checked run by run against a model of the row walk: per row a = x0 + sa / dy
// truncated toward zero, the numerators stepped by the edge's dx, all in 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/graphics/triangle_model.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DrawCall;

struct Tri {
  int32_t x0, y0, x1, y1, x2, y2;
};

std::vector<DrawCall> model_fill(Tri t, uint32_t colour) {
  return divided_runs(Vertices{{{t.x0, t.y0}, {t.x1, t.y1}, {t.x2, t.y2}}}, colour);
}

// Triangles a few dozen rows tall at the two ends of the row range and in its middle,
// with columns drawn from small ones, the ends of the range and anywhere.
std::vector<Tri> edge_triangles(uint64_t seed, int count) {
  std::mt19937 rng(seed);
  const auto column = [&]() -> int32_t {
    switch (rng() % 4) {
      case 0: return static_cast<int32_t>(rng() % 64) - 32;
      case 1: return INT_MAX - static_cast<int32_t>(rng() % 8);
      case 2: return INT_MIN + static_cast<int32_t>(rng() % 8);
      default: return static_cast<int32_t>(rng());
    }
  };
  std::vector<Tri> out;
  for (int i = 0; i < count; ++i) {
    const int32_t base = std::vector<int32_t>{INT_MIN, INT_MAX - 40, -20, 1000}[rng() % 4];
    const auto row = [&] { return base + static_cast<int32_t>(rng() % 41); };
    out.push_back({column(), row(), column(), row(), column(), row()});
  }
  // Tall triangles whose numerators cross 2^31 partway down, in either direction.
  for (int i = 0; i < 12; ++i) {
    const int32_t tall = 100 + static_cast<int32_t>(rng() % 300);
    const auto far = [&] {
      const int32_t d = static_cast<int32_t>((rng() % (1u << 24)) + (1u << (22 + rng() % 6)));
      return rng() % 2 ? d : -d;
    };
    const int32_t y0 = rng() % 2 ? INT_MIN + static_cast<int32_t>(rng() % 4) : -tall / 2;
    out.push_back({0, y0, far(), y0 + static_cast<int32_t>(rng() % tall), far(), y0 + tall});
  }
  // Spans whose numerators pass 2^31 on the first rows: one column at each end.
  out.push_back({INT_MIN, INT_MAX - 3, INT_MAX, INT_MAX - 1, 0, INT_MAX});
  out.push_back({INT_MAX, INT_MIN, INT_MIN, INT_MIN + 2, 7, INT_MIN + 5});
  out.push_back({0, 0, INT_MAX, 3, -INT_MAX, 3});
  return out;
}

std::string text(const Tri& t) {
  return "(" + std::to_string(t.x0) + "," + std::to_string(t.y0) + ") (" + std::to_string(t.x1) + "," +
         std::to_string(t.y1) + ") (" + std::to_string(t.x2) + "," + std::to_string(t.y2) + ")";
}

class TriangleEdges : public OnEngine {};

TEST_P(TriangleEdges, FillsNearTheEndsOfTheRangeFollowTheRowWalk) {
  for (const Tri& t : edge_triangles(21, 60)) {
    b().host().surface().log().clear();
    const bench::CallRecord r = b().call(
        "triangle", {Value::integer(t.x0), Value::integer(t.y0), Value::integer(t.x1), Value::integer(t.y1),
                     Value::integer(t.x2), Value::integer(t.y2), Value::integer(9), Value::integer(9)});
    ASSERT_FALSE(r.fault.has_value()) << text(t) << ": " << r.fault->report();
    EXPECT_EQ(b().host().surface().log(), model_fill(t, 9)) << text(t);
  }
}

// A batch of the same triangles, each array fenced right after its last element.
TEST_P(TriangleEdges, BatchesNearTheEndsOfTheRangeFollowTheRowWalk) {
  const std::vector<Tri> tris = edge_triangles(22, 30);
  std::vector<int64_t> x0, y0, x1, y1, x2, y2, col;
  std::vector<DrawCall> expected;
  for (size_t k = 0; k < tris.size(); ++k) {
    const Tri& t = tris[k];
    // High words set: only the low words count.
    for (auto [v, c] : {std::pair{&x0, t.x0}, {&y0, t.y0}, {&x1, t.x1}, {&y1, t.y1}, {&x2, t.x2}, {&y2, t.y2}})
      v->push_back((static_cast<int64_t>(k) << 32) | static_cast<uint32_t>(c));
    col.push_back(static_cast<int64_t>(0x100 + k));
    for (const DrawCall& c : model_fill(t, static_cast<uint32_t>(0x100 + k))) expected.push_back(c);
  }
  bench::CallOptions apart;
  apart.placement = bench::CallOptions::Placement::Apart;
  b().host().surface().log().clear();
  const bench::CallRecord r =
      b().call("triangles",
               {Value::integer(static_cast<int64_t>(tris.size())), Value::ints(x0), Value::ints(y0), Value::ints(x1),
                Value::ints(y1), Value::ints(x2), Value::ints(y2), Value::ints(col)},
               apart);
  ASSERT_FALSE(r.fault.has_value()) << r.fault->report();
  EXPECT_EQ(b().host().surface().log(), expected);
  EXPECT_TRUE(r.changed.empty()) << "the arrays are only read";
}

MXR_ON_EVERY_ENGINE(TriangleEdges);

}  // namespace
}  // namespace mxr::test
