/*
 * Brings a bench into the state a generated case describes before its routine is called. Chip
 * identity, interrupt registers, the option record and the memory word are written in every case;
 * devices are added only on request, either for the analog inputs or for the digital lines.
 * Settings that must be renewed during the call live in the returned subscriptions, so the caller
 * keeps them until the call is over.
 */
#include "bench/case_setting.hpp"

#include <cstring>

#include "bench/devices/held_level.hpp"
#include "bench/devices/level_pattern.hpp"
#include "bench/host/layout.hpp"

namespace mxr::bench {

namespace {

using describe::Case;
using describe::DeviceState;

// What the lines a protocol routine listens on do, SPI1, and the host's Timer 4.
void set_up_lines(Bench& b, const Case& c) {
  auto& chip = b.chip();
  // The remainder keeps the SPI divider setting between 1 and 4: a count of 6 gives 1 + 2 = 3.
  if (c.device == DeviceState::SpiOpen) b.host().open_spi(1 + c.timer4_count % 4);
  if (c.device == DeviceState::Timer4Stopped) {
    // The timer is stopped first so that the count written next stays where it is.
    chip.timer4().write_con(0);
    chip.timer4().write_tmr(c.timer4_count);
  }
  for (const Case::Line& line : c.lines) {
    Pin* pin = chip.ports().pin(line.port, static_cast<int>(line.bit));
    // A line the chip's pinout does not have is passed over.
    if (pin == nullptr) continue;
    switch (c.device) {
      case DeviceState::LineHigh: b.add_device<HeldLevel>(b.clock(), *pin, true); break;
      case DeviceState::LineLow: b.add_device<HeldLevel>(b.clock(), *pin, false); break;
      case DeviceState::LineReleased: pin->set_external_pull(Pin::Pull::Up); break;
      case DeviceState::LineNoise: {
        std::vector<LevelPattern::Step> steps;
        uint64_t at = 0;
        bool high = true;
        // Each gap is how long the level just set lasts. Gaps 5, 3, 7 give high at 0, low at 5 and
        // high at 8; the last gap adds no step, so the line stays at its last level.
        for (uint32_t gap : c.noise) {
          steps.push_back({at, high ? Drive::High : Drive::Low});
          at += gap;
          high = !high;
        }
        b.add_device<LevelPattern>(b.clock(), *pin, steps);
        break;
      }
      default: break;
    }
  }
}

void set_up_analog(Bench& b, const Case& c, SettingHold& hold) {
  auto& chip = b.chip();
  double volts = c.volts;
  switch (c.device) {
    case DeviceState::AdcStalled: chip.adc().set_stalled(true); break;
    case DeviceState::AdcFlagStuck:
      chip.interrupts().raise(irq::kAD1);
      // Raises the flag again after a write to IFS0, so a routine that clears it still finds it
      // set. This lasts only while the subscription is held.
      hold.push_back(chip.sfr().subscribe([&chip](const Register& r, uint32_t, uint32_t, uint32_t) {
        if (r.address == sfr::IFS0::address) chip.interrupts().raise(irq::kAD1);
      }));
      break;
    case DeviceState::InputLow: volts = 0; break;
    case DeviceState::InputHigh: volts = 5.0; break;
    default: break;  // working
  }
  for (int pin = 1; pin <= pinout::pin_count(chip.pinout()); ++pin)
    if (chip.ports().at(pin) != nullptr) b.add_analog_source(pin, volts);
  // With the inputs forced low or high, the internal ones follow as well, so a routine gets the
  // same level whichever input it selects.
  if (c.device == DeviceState::InputLow || c.device == DeviceState::InputHigh)
    for (int input = Adc::kTemperatureInput; input <= static_cast<int>(sfr::AD1CHS::kOpenInput); ++input)
      chip.adc().set_internal_input(input, [volts](uint64_t) { return volts; });
}

}  // namespace

SettingHold set_up_case(Bench& b, const Case& c, bool with_devices) {
  SettingHold hold;
  b.chip().system().set_devid(c.devid);
  b.memory().write32(sfr::iec(0), c.iec0);
  b.memory().write32(sfr::iec(1), c.iec1);
  b.memory().write32(sfr::ifs(0), c.ifs0);
  std::memcpy(b.memory().bytes(layout::kOptions, static_cast<uint32_t>(c.options.size())).data(), c.options.data(),
              c.options.size());
  b.host().set_mem_word(c.mem_word);
  if (with_devices) {
    if (c.analog)
      set_up_analog(b, c, hold);
    else
      set_up_lines(b, c);
  }
  return hold;
}

}  // namespace mxr::bench
