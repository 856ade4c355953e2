// The display family as the host side knows it: the SPI display routines need SPI1 open
// as the host opens it and the display's pins in the option record; the parallel bus and
// the camera run on port C, which the 44-pin chip has.
#include "routines/description/families.hpp"

#include <cstddef>

#include "routines/platform/contract/pinout.hpp"
#include "routines/platform/contract/registers.hpp"
#include "routines/description/draws.hpp"
#include "routines/platform/option_s.hpp"

namespace mxr::describe {

namespace {

// A physical pin number that is a port pin of the case's chip.
int32_t chip_pin(Gen& g, const Case& c) {
  for (;;) {
    const auto& pin = pinout::kPortPins[g.range(0, pinout::kPortPinCount - 1)];
    if (const int p = pinout::physical_pin(c.pinout, pin); p != 0) return p;
  }
}

// A pin number the chip lacks: 0, one past its pins, or one of its power pins.
int32_t no_pin(Gen& g, const Case& c) {
  for (;;) {
    const auto p = static_cast<int32_t>(g.range(0, 60));
    if (pinout::port_pin_at(c.pinout, p) == nullptr) return p;
  }
}

// SPI1 as the host leaves it for the display routines, or never opened.
void spi(Gen& g, Case& c) {
  c.pinout = pinout::Pinout::Pin44;
  c.device = g.chance(0.9) ? DeviceState::SpiOpen : DeviceState::SpiNotOpen;
  c.timer4_count = static_cast<uint32_t>(g.bits());  // picks the SPI clock divider
}

// The display's pins in the option record.
void option_pins(Gen& g, Case& c) {
  c.options[offsetof(option_s, LCD_CD)] = static_cast<uint8_t>(chip_pin(g, c));
  c.options[offsetof(option_s, LCD_CS)] = static_cast<uint8_t>(chip_pin(g, c));
  if (c.inside && c.stops_allowed() && g.chance(0.03)) {
    c.options[g.chance(0.5) ? offsetof(option_s, LCD_CD) : offsetof(option_s, LCD_CS)] =
        static_cast<uint8_t>(no_pin(g, c));
    c.cross("LCD_CD and LCD_CS name pins the chip has", {Ending::FenceStop});
  }
}

// Port C exists on the 44-pin chip only.
void port_c(Gen& g, Case& c) {
  c.pinout = pinout::Pinout::Pin44;
  if (c.stops_allowed() && g.chance(0.03)) {
    c.pinout = pinout::Pinout::Pin28;
    c.cross("the 44-pin chip, which has port C", {Ending::FenceStop});
  }
}

Value window_value(Gen& g) { return int_value(g.with_high_word(g.base_coordinate())); }

void gen_bitmap(Gen& g, Case& c) {
  spi(g, c);
  int32_t cd = chip_pin(g, c), cs = chip_pin(g, c);
  if (c.inside && c.stops_allowed() && g.chance(0.03)) {
    (g.chance(0.5) ? cd : cs) = no_pin(g, c);
    c.cross("cd and cs are pins the chip has", {Ending::FenceStop});
  }
  const int64_t w = g.range(-3, 40), h = g.range(-3, 40);
  const auto bytes = static_cast<size_t>(std::max<int64_t>(0, 2 * w * h));
  size_t size = bytes;
  if (c.inside && c.stops_allowed() && bytes > 0 && g.chance(0.04)) {
    size = static_cast<size_t>(g.range(0, static_cast<int64_t>(bytes) - 1));
    c.cross("C holds 2 x w x h bytes", {Ending::FenceStop});
  }
  c.args = {int_value(g.with_high_word(cd)), int_value(g.with_high_word(cs)), area(random_bytes(g, size)),
            window_value(g), window_value(g), int_value(g.with_high_word(static_cast<int32_t>(w))),
            int_value(g.with_high_word(static_cast<int32_t>(h)))};
}

void gen_set_region(Gen& g, Case& c) {
  spi(g, c);
  option_pins(g, c);
  c.args = {window_value(g), window_value(g), window_value(g), window_value(g)};
}

// A counted string of pixel bytes, or one shorter than its length byte says.
Value pixel_string(Gen& g, Case& c) {
  const auto length = static_cast<uint8_t>(g.small(255));
  size_t room = length + static_cast<size_t>(g.small(3));
  if (c.inside && c.stops_allowed() && length > 0 && g.chance(0.04)) {
    room = static_cast<size_t>(g.range(0, length - 1));
    c.cross("a string holds its length byte's count of bytes", {Ending::FenceStop});
  }
  return counted(length, random_bytes(g, room));
}

void gen_display_buffer(Gen& g, Case& c) {
  spi(g, c);
  c.args = {pixel_string(g, c)};
}

void gen_complete_display(Gen& g, Case& c) {
  c.pinout = pinout::Pinout::Pin44;
  option_pins(g, c);
}

void gen_define_region(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {window_value(g), window_value(g), window_value(g), window_value(g)};
}

void gen_display_region(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {pixel_string(g, c)};
}

void gen_pins(Gen& g, Case& c) {
  port_c(g, c);
  c.args = {any_int_value(g)};
}

void gen_camera(Gen& g, Case& c) {
  port_c(g, c);
  constexpr size_t kFrame = 38400;  // the most a call writes
  size_t size = kFrame + static_cast<size_t>(g.small(8));
  if (c.inside && c.stops_allowed() && g.chance(0.05)) {
    size = static_cast<size_t>(g.range(0, kFrame - 1));
    c.cross("C holds 38400 bytes", {Ending::FenceStop});
  }
  c.args = {area(std::vector<uint8_t>(size), true)};
  // Frame sync on RA0, line valid on RC8, pixel clock on RC9; a camera absent or stuck
  // costs every poll limit (seconds of chip time), so those states are kept rare.
  pick_lines(g, c, {{'A', 0}, {'C', 8}, {'C', 9}}, 40, 0.01);
}

// A routine streaming on SPI1: every byte waits for the shift register to empty, without
// a limit, so one on an SPI1 never opened waits for ever.
Description on_spi(std::string name, void (*gen)(Gen&, Case&), Example example, bool display_pins) {
  Description d = described(std::move(name), gen, std::move(example));
  d.needs.spi1_open = true;
  d.needs.display_pins = display_pins;
  d.devices = {DeviceState::SpiOpen, DeviceState::SpiNotOpen};
  d.documented_waits = {DeviceState::SpiNotOpen};
  d.instruction_limit = Description::kUnendingWaitLimit;
  return d;
}

Description on_port_c(std::string name, void (*gen)(Gen&, Case&), Example example) {
  Description d = described(std::move(name), gen, std::move(example));
  d.needs.port_c = true;
  return d;
}

}  // namespace

std::vector<Description> display_descriptions() {
  Description complete = described("CompleteDisplay", gen_complete_display, {{}, {}, {"LCD_CS=16"}, {}});
  complete.needs.display_pins = true;
  Description camera = on_port_c("ReadCamera", gen_camera, {{"z:8"}, {}, {}, {"camera:width=2,height=2"}});
  camera.iec0_owned = camera.iec0_end = 1u << sfr::irq::kT4.bit;  // T4IE enabled on every way out
  camera.devices = kLineStates;
  camera.instruction_limit = 150'000'000;  // its waits are bounded, some at 2^22 polls
  camera.weight = 0.02;
  return {
      on_spi("DisplayBitmap", gen_bitmap,
             {{"17", "16", "b:F800001F07E0FFFF", "10", "20", "2", "2"}, {}, {}, {"dcs-spi:cs=RB7,dc=RB8"}}, false),
      on_spi("SetRegion", gen_set_region,
             {{"5", "6", "10", "4"}, {}, {"LCD_CD=17", "LCD_CS=16"}, {"dcs-spi:cs=RB7,dc=RB8"}}, true),
      on_spi("DisplayBuffer", gen_display_buffer, {{"x:123456FFFFFF"}, {}, {}, {}}, false),
      complete,
      on_port_c("defineregion", gen_define_region, {{"10", "20", "5", "4"}, {}, {"DISPLAY_ORIENTATION=2"}, {"dcs-bus"}}),
      on_port_c("DisplayRegion", gen_display_region, {{"x:FF000000FF00"}, {}, {}, {"dcs-bus"}}),
      on_port_c("pins", gen_pins, {{"0x0400"}, {}, {}, {"word:"}}),
      camera,
  };
}

}  // namespace mxr::describe
