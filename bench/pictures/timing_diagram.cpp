/*
 * Turns a recorded trace and the devices' decoded items into a timing diagram, and draws that with
 * cairo. parse_time_window reads the optional limits, lay_out_timing picks the cycles, signal rows
 * and decoded lanes to show, and draw_timing_diagram wraps the result in a Picture. Layout works
 * in cycles and Painter alone turns them into pixels. Painter relies on what the layout ensures:
 * an end later than the begin, and lane items sorted by their begin.
 */
#include "bench/pictures/timing_diagram.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace mxr::pictures {

namespace {

using bench::DecodedItem;
using bench::Trace;

// Expects text that is not empty, as parse_time_window ensures. stod stops at the first character
// it cannot use, so "12abc" uses 2 of 5 characters and is refused; a failed conversion counts as 0
// used. stod also accepts "inf" and "nan", hence the test for a finite value.
double window_number(const std::string& text, const char* which) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(v) || v < 0)
    throw std::invalid_argument(std::string("the window's ") + which + " '" + text +
                                "' is no number of microseconds, 0 or more");
  return v;
}

// Geometry of the drawing, in pixels.
constexpr double kLeft = 170, kRight = 24, kAxis = 36, kRow = 30, kLane = 26, kGap = 10, kBottom = 14;
constexpr double kFont = 12;

// A step of 1, 2 or 5 times a power of ten giving about `ticks` ticks over the span.
double tick_step(double span, int ticks) {
  // The span must be above 0 for the logarithm. For 730 and 10 ticks, raw is 73 and power 10; 10,
  // 20 and 50 are too small, so the step is 100.
  const double raw = span / ticks;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

std::optional<uint32_t> colour_of(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
  // Parsing must reach the terminator: "#12G456" stops at the G and gives no colour.
  if (*end != '\0') return std::nullopt;
  return static_cast<uint32_t>(v);
}

// Holds a reference to the diagram, which must outlive it. cr may be null as long as only x and
// height are used.
struct Painter {
  const TimingDiagram& d;
  cairo_t* cr;
  double width;

  // Maps a cycle linearly to the plot between the margins. At a width of 1000 the plot is 1000 -
  // 170 - 24 = 806 pixels, so the middle cycle lands on 170 + 403 = 573. Clamping cuts items that
  // reach beyond the window at its edges.
  double x(uint64_t cycle) const {
    const double span = static_cast<double>(d.end - d.begin);
    const double c = std::clamp(static_cast<double>(cycle), static_cast<double>(d.begin), static_cast<double>(d.end));
    return kLeft + (c - d.begin) / span * (width - kLeft - kRight);
  }
  double height() const {
    // Three rows and two lanes give 36 + 90 + 10 + 52 + 14 = 202.
    return kAxis + d.rows.size() * kRow + (d.lanes.empty() ? 0 : kGap) + d.lanes.size() * kLane + kBottom;
  }

  void draw() {
    set_colour(cr, 0xFFFFFF);
    cairo_paint(cr);
    axis();
    for (size_t i = 0; i < d.rows.size(); ++i) row(d.rows[i], kAxis + i * kRow);
    const double lanes_top = kAxis + d.rows.size() * kRow + kGap;
    for (size_t i = 0; i < d.lanes.size(); ++i) lane(d.lanes[i], lanes_top + i * kLane, i);
  }

  void axis() {
    const double start = d.us(d.begin), end = d.us(d.end);
    const double step = tick_step(end - start, 10);
    cairo_set_line_width(cr, 1);
    // Starts at the first multiple of the step inside the window: from 130 with a step of 50 that
    // is 150. The small allowance keeps a tick that falls on the end despite rounding in the
    // repeated additions.
    for (double t = std::ceil(start / step) * step; t <= end + step * 1e-9; t += step) {
      const double px = kLeft + (t - start) / (end - start) * (width - kLeft - kRight);
      set_colour(cr, 0xE4E4E4);
      // Half a pixel more puts a line one pixel wide on a single pixel column instead of across
      // two.
      cairo_move_to(cr, std::round(px) + 0.5, kAxis - 6);
      cairo_line_to(cr, std::round(px) + 0.5, height() - kBottom);
      cairo_stroke(cr);
      char label[32];
      std::snprintf(label, sizeof label, "%g", t);
      set_colour(cr, 0x404040);
      const double w = text_width(cr, kFont, label);
      text_at(cr, px - w / 2, kAxis - 12, kFont, label);
    }
    set_colour(cr, 0x404040);
    text_at(cr, 8, kAxis - 12, kFont, "time (µs)");
  }

  // Draws the signal as one path, left to right, so the edges must come in time order. The first
  // edge in a pixel column is drawn as a step; further ones there only update the level and mark
  // the column busy.
  void row(const TimingDiagram::Row& r, double top) {
    set_colour(cr, 0x202020);
    text_at(cr, 8, top + kRow / 2 + 4, kFont, r.label);
    const double high = top + 7, low = top + kRow - 7;
    const auto y = [&](bool level) { return level ? high : low; };
    set_colour(cr, 0x1F6F3F);
    cairo_set_line_width(cr, 1.5);
    bool level = r.start_level;
    cairo_move_to(cr, x(d.begin), y(level));
    // Edges that fall in a pixel column already drawn make that column a full bar.
    long column = -1;
    bool busy = false;
    // Draws the bar for a busy column and resumes the path at the level its last edge left. With
    // edges at 300.2, 300.6 and 305.0, the third one triggers the bar at 300.5.
    const auto end_busy = [&] {
      if (!busy) return;
      cairo_line_to(cr, column + 0.5, high);
      cairo_line_to(cr, column + 0.5, low);
      cairo_move_to(cr, column + 0.5, y(level));
      busy = false;
    };
    for (const Trace::Edge& e : r.edges) {
      const double ex = x(e.cycle);
      const long c = static_cast<long>(std::floor(ex));
      if (c == column) {
        busy = true;
        level = e.level;
        continue;
      }
      // Must run before level changes, because the line up to this edge continues at the old
      // level.
      end_busy();
      cairo_line_to(cr, ex, y(level));
      cairo_line_to(cr, ex, y(e.level));
      level = e.level;
      column = c;
    }
    end_busy();
    cairo_line_to(cr, x(d.end), y(level));
    cairo_stroke(cr);
  }

  void lane(const TimingDiagram::Lane& l, double top, size_t index) {
    static constexpr uint32_t kFills[] = {0xD8E8FF, 0xFFE8C8, 0xE0F4D8, 0xF4DCF4, 0xFFF4C0};
    const uint32_t fill = kFills[index % std::size(kFills)];
    set_colour(cr, 0x202020);
    text_at(cr, 8, top + kLane / 2 + 4, kFont - 1, l.label);
    const double y0 = top + 3, h = kLane - 6;
    cairo_set_line_width(cr, 1);
    // Items narrower than a few pixels run together into one unlabelled band.
    double band_from = -1, band_to = -1;
    const auto end_band = [&] {
      if (band_from < 0) return;
      set_colour(cr, 0xB0B0B0);
      cairo_rectangle(cr, band_from, y0, std::max(band_to - band_from, 1.0), h);
      cairo_fill(cr);
      band_from = band_to = -1;
    };
    for (const DecodedItem& item : l.items) {
      const double x0 = x(item.begin), x1 = std::max(x(item.end), x0 + 1);
      if (x1 - x0 < 3) {
        // A gap of more than one pixel splits the band. Items at 200 to 201 and 201.5 to 202.5
        // merge into 200 to 202.5; one starting at 204 would begin a new band.
        if (band_from >= 0 && x0 > band_to + 1) end_band();
        if (band_from < 0) band_from = x0;
        band_to = std::max(band_to, x1);
        continue;
      }
      end_band();
      const auto colour = colour_of(item.text);
      set_colour(cr, colour.value_or(fill));
      cairo_rectangle(cr, x0, y0, x1 - x0, h);
      cairo_fill_preserve(cr);
      set_colour(cr, 0x606060);
      cairo_stroke(cr);
      const double w = text_width(cr, kFont - 1, item.text);
      if (w + 4 <= x1 - x0) {
        // Weighs red, green and blue by 3, 6 and 1, up to 2550 for white. Pure red gives 765 and
        // gets white text; pure green gives 1530 and gets dark text, as do the pale lane fills.
        const bool dark = colour && (((*colour >> 16) & 0xFF) * 3 + ((*colour >> 8) & 0xFF) * 6 + (*colour & 0xFF)) < 1100;
        set_colour(cr, dark ? 0xFFFFFF : 0x101010);
        text_at(cr, (x0 + x1 - w) / 2, y0 + h / 2 + 4, kFont - 1, item.text);
      }
    }
    end_band();
  }
};

}  // namespace

// Either side may be empty and then sets no limit: "100:" runs from 100 to the trace's end and ":"
// shows it all. A second colon ends up in the end text, which window_number refuses.
TimeWindow parse_time_window(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) throw std::invalid_argument("a window is START:END in microseconds");
  const std::string start(text.substr(0, colon)), end(text.substr(colon + 1));
  TimeWindow w;
  if (!start.empty()) w.start_us = window_number(start, "start");
  if (!end.empty()) w.end_us = window_number(end, "end");
  if (w.start_us && w.end_us && *w.start_us >= *w.end_us)
    throw std::invalid_argument("the window's start lies at or after its end");
  return w;
}

TimingDiagram lay_out_timing(const Trace& trace, std::span<const bench::Device* const> devices, uint64_t now,
                             double sysclk_hz, const TimeWindow& window) {
  TimingDiagram d{trace.start(), trace.start(), std::max(now, trace.start()), sysclk_hz, {}, {}};
  const auto cycle_at = [&](double us) {
    // Window times count from the start of the trace: 10 microseconds at 40 MHz is 400 cycles
    // after it.
    return trace.start() + static_cast<uint64_t>(std::llround(us * sysclk_hz / 1e6));
  };
  // The begin is limited by the trace's end before the window's end is applied, so a start beyond
  // the trace leaves an empty span, refused below.
  if (window.start_us) d.begin = std::min(cycle_at(*window.start_us), d.end);
  if (window.end_us) d.end = std::min(cycle_at(*window.end_us), d.end);
  if (d.end <= d.begin)
    throw std::invalid_argument(window.start_us ? "the window starts after the trace ends" : "the trace holds no time");

  const auto add_row = [&](const bench::Pin* pin, const std::string& label) {
    TimingDiagram::Row row{label, trace.initial(*pin), {}};
    for (const Trace::Change& c : trace.changes()) {
      if (c.pin != pin || c.cycle > d.end) continue;
      // Changes up to the begin only settle the level the row starts with, the last one winning;
      // later ones become edges.
      if (c.cycle <= d.begin)
        row.start_level = c.level;
      else
        row.edges.push_back({c.cycle, c.level});
    }
    d.rows.push_back(std::move(row));
  };
  std::vector<const bench::Pin*> shown;
  for (const bench::Device* device : devices)
    for (const auto& wire : device->wires()) {
      // A pin wired to several devices gets one row, labelled with its role at the first of them.
      if (std::find(shown.begin(), shown.end(), wire.pin) != shown.end()) continue;
      shown.push_back(wire.pin);
      add_row(wire.pin, std::string(wire.pin->name()) + " " + wire.role);
    }
  for (const bench::Pin* pin : trace.pins()) {
    if (std::find(shown.begin(), shown.end(), pin) != shown.end()) continue;
    // Pins without a shown device appear only if they change inside the window, by the same bounds
    // that add_row uses for edges; device pins appear even when idle.
    const bool changed = std::any_of(trace.changes().begin(), trace.changes().end(), [&](const Trace::Change& c) {
      return c.pin == pin && c.cycle > d.begin && c.cycle <= d.end;
    });
    if (changed) add_row(pin, std::string(pin->name()));
  }

  for (const bench::Device* device : devices) {
    std::vector<std::string> layers;
    std::map<std::string, std::vector<DecodedItem>> by_layer;
    for (const DecodedItem& item : device->decoded()) {
      if (item.end < d.begin || item.begin > d.end) continue;
      // The map sorts by name, so layers records the order in which the layers first appear.
      if (!by_layer.count(item.layer)) layers.push_back(item.layer);
      by_layer[item.layer].push_back(item);
    }
    for (const std::string& layer : layers) {
      auto& items = by_layer[layer];
      // Lane drawing merges neighbours from left to right and needs this order; items with the
      // same begin keep their decoded order.
      std::stable_sort(items.begin(), items.end(),
                       [](const DecodedItem& a, const DecodedItem& b) { return a.begin < b.begin; });
      d.lanes.push_back({std::string(device->kind()) + " " + layer, std::move(items)});
    }
  }
  return d;
}

Picture draw_timing_diagram(const TimingDiagram& diagram, int width) {
  // Only the height is asked of this painter, which needs no cairo context. The draw function
  // keeps its own copy of the diagram, so the caller's may go away.
  const Painter sizing{diagram, nullptr, static_cast<double>(width)};
  return {width, static_cast<int>(sizing.height()), [diagram, width](cairo_t* cr) {
            Painter{diagram, cr, static_cast<double>(width)}.draw();
          }};
}

}  // namespace mxr::pictures
