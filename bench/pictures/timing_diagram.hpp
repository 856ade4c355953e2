// A timing diagram of a trace as a logic analyser shows it: one row per pin with its
// level over time, a time axis in microseconds from the trace's start (time 0 of the VCD
// too), and under the pins, one row per device and layer, the items the devices decoded
// (bits, bytes, commands, colours) as labelled spans.
//
// Laying the diagram out (what it shows) and drawing it are apart, so that what is drawn
// can be checked against the trace and the devices without looking at pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pictures/canvas.hpp"
#include "bench/core/trace.hpp"
#include "bench/devices/device.hpp"

namespace mxr::pictures {

// A stretch of the trace in microseconds from its start; an end left out is the trace's.
struct TimeWindow {
  std::optional<double> start_us, end_us;
};
// "START:END" in microseconds, both 0 or more and START below END; either may be left
// out (":200" from the start, "50:" to the end). std::invalid_argument saying what is wrong.
TimeWindow parse_time_window(std::string_view text);

struct TimingDiagram {
  struct Row {
    std::string label;       // the pin, and the role a device wired it in
    bool start_level;        // at the window's start
    std::vector<bench::Trace::Edge> edges;  // inside the window
  };
  struct Lane {
    std::string label;       // "leds colours": the device's kind and the layer
    std::vector<bench::DecodedItem> items;  // those that overlap the window, in time order;
                                            // one whose text is a #RRGGBB colour is filled with it
  };
  uint64_t trace_start;      // cycle of time 0
  uint64_t begin, end;       // the window, in cycles
  double sysclk_hz;
  std::vector<Row> rows;
  std::vector<Lane> lanes;

  double us(uint64_t cycle) const { return (static_cast<double>(cycle) - trace_start) * 1e6 / sysclk_hz; }
};

// The pins the devices are wired to, in the devices' order, then every other traced pin
// that changed in the window; the devices' decoded items. The window is the trace's start
// to `now` unless given (cut to that range); std::invalid_argument for a window that
// holds no time.
TimingDiagram lay_out_timing(const bench::Trace& trace, std::span<const bench::Device* const> devices,
                             uint64_t now, double sysclk_hz, const TimeWindow& window = {});

// The diagram drawn at a width in pixels (the height follows from its rows).
Picture draw_timing_diagram(const TimingDiagram& diagram, int width = 1400);

}  // namespace mxr::pictures
