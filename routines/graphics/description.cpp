// The graphics family as the host side knows it: shapes drawn through the host's
// fill-rectangle and line services, with coordinates anywhere in the 32-bit plane.
#include "routines/description/families.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

// Both bounds are held in 64 bits, so clamp32 compares before narrowing and kInt32Max + 1 in
// gen_ellipse does not overflow.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp(v, kInt32Min, kInt32Max)); }

// n coordinates around one base, at most `span` from it, kept inside the 32-bit range so
// that the shape really is that small (a wrapped coordinate would span 2^32).
std::vector<int32_t> around(Gen& g, int n, int64_t span) {
  // The base is drawn once and shared by all n values; with a span of 0 each value is the base
  // itself, which is how gen_ellipse and gen_wide_line get a single point.
  const int64_t base = g.base_coordinate();
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(clamp32(base + g.range(-span, span)));
  return v;
}

// For the shapes that use this, the routine takes only the low 32 bits of a coordinate, so
// whatever sits in the high word must not move the shape.
Value coordinate(Gen& g, int32_t v) { return int_value(g.with_high_word(v)); }

// The fill makes one run per row, so the rows are kept close together while the x values may lie
// anywhere: a longer run adds no host calls.
void gen_triangle(Gen& g, Case& c) {
  const auto ys = around(g, 3, g.small(600));
  const auto xs = g.chance(0.3) ? std::vector<int32_t>{static_cast<int32_t>(g.bits()),
                                                      static_cast<int32_t>(g.bits()),
                                                      static_cast<int32_t>(g.bits())}
                                : around(g, 3, g.small(2000));
  for (int i = 0; i < 3; ++i) {
    c.args.push_back(coordinate(g, xs[i]));
    c.args.push_back(coordinate(g, ys[i]));
  }
  const int64_t colour = g.colour();
  c.args.push_back(int_value(colour));
  // An fc equal to c makes triangle skip its outline and only fill.
  c.args.push_back(int_value(g.chance(0.3) ? colour : g.colour()));
}

void gen_triangles(Gen& g, Case& c) {
  const auto n = static_cast<size_t>(g.small(12));
  std::vector<std::vector<int64_t>> arrays(7);
  for (size_t t = 0; t < n; ++t) {
    const auto ys = around(g, 3, g.small(300));
    const auto xs = around(g, 3, g.small(3000));
    for (int i = 0; i < 3; ++i) {
      // The arrays follow the routine's argument order: x of vertex i at 2i, y at 2i + 1, colours
      // at 6.
      arrays[2 * i].push_back(g.with_high_word(xs[i]));
      arrays[2 * i + 1].push_back(g.with_high_word(ys[i]));
    }
    arrays[6].push_back(g.colour());
  }
  int64_t count = g.range(0, static_cast<int64_t>(n));
  // The negated range stops at -(2^63 - 1), so the negation cannot overflow; a negative count
  // draws no triangle.
  if (g.chance(0.15)) count = -g.range(1, std::numeric_limits<int64_t>::max());
  if (c.stops_allowed() && g.chance(0.1)) {
    count = g.chance(0.5) ? static_cast<int64_t>(n) + 1 + g.small(20)
                          : (int64_t{1} << 31) + g.range(0, int64_t{1} << 40);
    c.cross("the seven arrays hold the count's number of elements", {Ending::FenceStop});
  }
  c.args.push_back(int_value(count));
  for (const auto& a : arrays) c.args.push_back(int_array(a));
}

void gen_ellipse(Gen& g, Case& c) {
  int64_t al, bl, fc;
  const int64_t colour = g.colour();
  switch (g.range(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3:  // an outline within the 32-bit bound
      fc = -1;
      al = g.range(-20, g.chance(0.2) ? 717 : 60);
      bl = g.range(-20, g.chance(0.2) ? 717 : 60);
      break;
    case 4:
    case 5:
    case 6:
    case 7:  // filled: al + 1 rings
      fc = g.chance(0.2) ? colour : g.colour();
      // An fc of -1 would select the outline-only path, so it is replaced to keep this case
      // filled.
      if (fc == -1) fc = 0;
      // With al = 3, rings 0, 1 and 2 take fc and ring 3 takes c; a negative al draws nothing
      // here, because the rings start at 0.
      al = g.range(-5, g.chance(0.2) ? 40 : 16);
      bl = g.range(-5, g.chance(0.05) ? 717 : 60);
      break;
    case 8:  // semi-axes past 717: the 64-bit error terms draw them
      fc = -1;
      al = g.range(718, g.chance(0.1) ? 30000 : 3000);
      bl = g.range(0, 3000);
      if (g.chance(0.5)) std::swap(al, bl);
      c.cross("semi-axes above 717 are computed in 64 bits", {});
      break;
    default:  // refused: a semi-axis of 2^20 or more (either sign), or al past 32 bits
      fc = g.chance(0.5) ? -1 : g.colour();
      al = g.range(-60, 60);
      bl = g.range(-60, 60);
      switch (g.range(0, 2)) {
        case 0: al = (g.chance(0.5) ? 1 : -1) * g.range(1 << 20, kInt32Max); break;
        case 1: bl = (g.chance(0.5) ? 1 : -1) * g.range(1 << 20, kInt32Max); break;
        // The magnitude starts at 2^31. Its negative, -2^31, still fits 32 bits and is refused by
        // the semi-axis bound instead.
        default: al = (g.chance(0.5) ? 1 : -1) * g.range(kInt32Max + 1, int64_t{1} << 50); break;
      }
      c.cross("a semi-axis of 2^20 or more, or al outside 32 bits, draws nothing", {});
  }
  const auto centre = around(g, 2, 0);
  c.args = {coordinate(g, centre[0]), coordinate(g, centre[1]), int_value(al), int_value(bl),
            int_value(colour), int_value(fc)};
}

void gen_bezier(Gen& g, Case& c) {
  // The curve takes 500 steps whatever its points are, so wild coordinates cost no extra work.
  // bezier converts all 64 bits of each one, so here the high word counts.
  const bool wild = g.chance(0.3);
  const auto points = around(g, 8, g.small(2000));
  for (int i = 0; i < 8; ++i) c.args.push_back(int_value(wild ? g.any_int() : g.with_high_word(points[i])));
  c.args.push_back(int_value(g.colour()));
}

void gen_fbezier(Gen& g, Case& c) {
  for (int i = 0; i < 8; ++i) c.args.push_back(float_value(g.any_float()));
  c.args.push_back(int_value(g.colour()));
}

void gen_wide_line(Gen& g, Case& c) {
  const auto start = around(g, 2, 0);
  int64_t x0 = start[0], y0 = start[1];
  const int64_t reach = g.chance(0.8) ? 40 : 160;
  int64_t x1 = clamp32(x0 + g.range(-reach, reach)), y1 = clamp32(y0 + g.range(-reach, reach));
  const int64_t length = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
  // Length times width stays near 600 at most, which bounds the pixels painted: a length of 41
  // allows a width up to 14, a length of 161 up to 3.
  int64_t width = g.range(-3, std::max<int64_t>(1, 600 / length));
  if (g.chance(0.1)) width = -g.range(1, std::numeric_limits<int64_t>::max());  // converted whole
  if (c.inside && c.stops_allowed() && g.chance(0.003)) {  // the deltas wrap; a horizontal line takes 2^32 steps
    // With x0 = -2^31 and x1 = 2^31 - 1 the difference wraps to -1, so dx is 1, yet sx is 1 and
    // the walk needs 2^32 - 1 x steps to arrive.
    x0 = kInt32Min + g.range(0, 5);
    x1 = kInt32Max - g.range(0, 5);
    if (g.chance(0.2)) y1 = y0;
    width = g.range(0, 2);
    c.cross("the two points lie less than 2^31 apart", {Ending::Hang});
  }
  // Only bytes of ffc equal to 255 are shaded, so the fixed colours make sure different sets of
  // channels are exercised: 0xFF selects byte 0, 0x00FF00FF bytes 0 and 2.
  const int64_t ffc = g.chance(0.5) ? g.pick(std::vector<int64_t>{0xFFFFFF, 0xFF, 0xFF00, 0xFF0000, 0x00FF00FF})
                                    : g.colour();
  // Equal colours take the path that neither shades nor reports.
  const int64_t bbc = g.chance(0.2) ? ffc : g.colour();
  // The last two arguments are max and min, which the routine overwrites with 0 and 1000 before
  // reading them, so their initial contents are arbitrary.
  c.args = {coordinate(g, static_cast<int32_t>(x0)), coordinate(g, static_cast<int32_t>(y0)),
            coordinate(g, static_cast<int32_t>(x1)), coordinate(g, static_cast<int32_t>(y1)),
            int_value(width), int_value(ffc), int_value(bbc), any_int_value(g, true),
            any_int_value(g, true)};
}

Description shape(std::string name, void (*gen)(Gen&, Case&), std::vector<std::string> args) {
  return described(std::move(name), gen, {std::move(args)});
}

}  // namespace

std::vector<Description> graphics_descriptions() {
  // Each sample lists its arguments in the routine's own order; in the Ellipse one, the final -1
  // asks for an outline without a fill.
  return {
      shape("triangle", gen_triangle, {"10", "10", "60", "30", "30", "70", "255", "65280"}),
      shape("triangles", gen_triangles, {"2", "[0,100]", "[0,0]", "[40,140]", "[20,20]", "[10,110]", "[50,50]", "[1,2]"}),
      shape("Ellipse", gen_ellipse, {"100", "100", "3", "3", "255", "-1"}),
      shape("bezier", gen_bezier, {"0", "100", "40", "0", "80", "200", "120", "100", "255"}),
      shape("fbezier", gen_fbezier, {"0", "100", "40", "0", "80", "200", "120", "100", "255"}),
      shape("WideBlackLine", gen_wide_line, {"10", "10", "13", "16", "4", "0xFF", "0x10", "0", "0"}),
  };
}

}  // namespace mxr::describe
