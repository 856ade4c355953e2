// The analog family as the host side knows it: the ADC routines wait for AD1IF without a
// limit, clear the ADC interrupt enable and leave the converter, its flag and any module
// they borrowed off.
#include "routines/description/families.hpp"

#include "routines/platform/contract/registers.hpp"
#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

const std::vector<DeviceState> kAdcStates{DeviceState::Working, DeviceState::AdcStalled,
                                          DeviceState::AdcFlagStuck, DeviceState::InputLow,
                                          DeviceState::InputHigh};

void pick_device(Gen& g, Case& c) {
  c.analog = true;
  c.device = g.chance(0.6) ? DeviceState::Working : g.pick(kAdcStates);
  c.volts = g.chance(0.2) ? 0.0 : static_cast<double>(g.range(0, 3600)) / 1000.0;
}

void gen_read_adc(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {int_value(g.chance(0.7) ? g.with_high_word(static_cast<int32_t>(g.range(-2, 50))) : g.any_int()),
            int_value(g.chance(0.5) ? g.with_high_word(static_cast<int32_t>(g.range(-1, 5))) : g.any_int())};
}

void gen_internal_temp(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {g.chance(0.3) ? null_value() : any_int_value(g)};
}

void gen_readref(Gen& g, Case& c) {
  pick_device(g, c);
  c.args = {float_value(g.any_float(), true)};
}

// The converter off and its flag clear (a flag that cannot be cleared aside), and the
// module the routine borrowed (at module_register, 0 for none) switched off.
std::string adc_left_off(const RegisterReader& read, const Case& c, uint32_t module_register) {
  if (sfr::AD1CON1::ON.of(read(sfr::AD1CON1::address)) != 0) return "the ADC was left on";
  if (c.device != DeviceState::AdcFlagStuck && sfr::IFS0::AD1IF.of(read(sfr::IFS0::address)) != 0)
    return "AD1IF was left set";
  if (module_register != 0 && read(module_register) != 0) return "the borrowed module was left on";
  return {};
}

Description adc(std::string name, void (*gen)(Gen&, Case&), uint32_t module_register, Example example) {
  Description d;
  d.routine = std::move(name);
  d.generate = gen;
  d.example = std::move(example);
  d.iec0_owned = 1u << sfr::irq::kAD1.bit;
  d.iec0_end = 0;
  d.devices = kAdcStates;
  d.documented_waits = {DeviceState::AdcStalled};  // the wait for AD1IF has no time limit
  // A working call takes under a thousand instructions: a wait that never ends is seen soon.
  d.instruction_limit = Description::kUnendingWaitLimit;
  d.end_state = [module_register](const RegisterReader& read, const Case& c) {
    return adc_left_off(read, c, module_register);
  };
  return d;
}

}  // namespace

std::vector<Description> analog_descriptions() {
  return {
      adc("readADC", gen_read_adc, 0, {{"23", "0"}, {"23=1.65"}, {}, {}}),
      adc("readinternaltemp", gen_internal_temp, sfr::CTMUCON::address, {{"0"}, {"2=3.3"}, {}, {}}),
      adc("readref", gen_readref, sfr::CM1CON::address, {{"0"}, {"in13=1.2", "avdd=3.0"}, {}, {}}),
  };
}

}  // namespace mxr::describe
