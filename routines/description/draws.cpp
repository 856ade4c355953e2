#include "routines/description/draws.hpp"

namespace mxr::describe {

const std::vector<DeviceState> kLineStates{DeviceState::LineHigh, DeviceState::LineLow, DeviceState::LineReleased,
                                           DeviceState::LineNoise};

std::vector<uint8_t> random_bytes(Gen& g, size_t n) {
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g.bits());
  return b;
}

Value any_int_value(Gen& g, bool written) { return int_value(g.any_int(), written); }

void pick_lines(Gen& g, Case& c, std::vector<Case::Line> lines, uint32_t pace, double stuck_high) {
  c.lines = std::move(lines);
  const double r = static_cast<double>(g.range(0, 999)) / 1000.0;
  c.device = r < stuck_high ? DeviceState::LineHigh
             : r < 2 * stuck_high ? DeviceState::LineReleased
             : r < 2 * stuck_high + 0.15 ? DeviceState::LineLow
                                         : DeviceState::LineNoise;
  const auto changes = static_cast<size_t>(g.range(1, 90));
  for (size_t i = 0; i < changes; ++i)
    c.noise.push_back(static_cast<uint32_t>(g.chance(0.8) ? g.range(pace / 2, pace * 3) : g.range(1, 400000)));
}

}  // namespace mxr::describe
