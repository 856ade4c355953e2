#include <algorithm>

#include "routines/platform/contract/devid.hpp"
#include "routines/description/families.hpp"
#include "routines/platform/option_s.hpp"

namespace mxr::describe {

const std::vector<Description>& descriptions() {
  static const std::vector<Description> kAll = [] {
    std::vector<Description> all;
    for (auto family : {frame_descriptions, graphics_descriptions, analog_descriptions, clock_descriptions,
                        data_descriptions, display_descriptions, protocols_descriptions}) {
      auto some = family();
      all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return all;
  }();
  return kAll;
}

const Description* find(std::string_view routine) {
  for (const Description& d : descriptions())
    if (d.routine == routine) return &d;
  return nullptr;
}

Case make_case(const Description& d, uint64_t seed, Case::Reach reach) {
  Gen g(seed);
  Case c;
  c.reach = reach;
  c.routine = d.routine;
  c.pinout = g.chance(0.5) ? pinout::Pinout::Pin28 : pinout::Pinout::Pin44;
  // Mostly the part itself, sometimes another part's identifier, any revision; or noise.
  const std::vector<uint32_t> ids{devid::kMX170F256B, devid::kMX270F256B, devid::kMX170F256D,
                                  devid::kMX270F256D, devid::kMX470F512H, devid::kMX470F512L};
  const uint32_t id = g.chance(0.7) ? devid::part_of(c.pinout) : g.pick(ids);
  c.devid = g.chance(0.9) ? devid::with_revision(id, static_cast<uint32_t>(g.bits() & 0xF))
                          : static_cast<uint32_t>(g.bits());
  c.iec0 = static_cast<uint32_t>(g.bits());
  c.iec1 = static_cast<uint32_t>(g.bits());
  c.ifs0 = g.chance(0.5) ? 0 : static_cast<uint32_t>(g.bits());
  c.options.resize(sizeof(option_s));
  for (auto& byte : c.options) byte = static_cast<uint8_t>(g.bits());
  c.mem_word = static_cast<uint32_t>(g.bits());
  d.generate(g, c);
  for (Value& v : c.args)
    if (v.form == Value::Form::Counted || v.form == Value::Form::Area)
      v.misalign = static_cast<uint32_t>(g.range(0, 3));
  // A documented wait ends only at the instruction limit: the answered reach meets the
  // working state (the first) instead.
  if (reach == Case::Reach::Answered &&
      std::find(d.documented_waits.begin(), d.documented_waits.end(), c.device) != d.documented_waits.end())
    c.device = d.devices.front();
  return c;
}

Description described(std::string routine, void (*generate)(Gen&, Case&), Example example) {
  Description d;
  d.routine = std::move(routine);
  d.generate = generate;
  d.example = std::move(example);
  return d;
}

std::string example_command(const Description& d) {
  std::string text = "call " + d.routine;
  for (const std::string& a : d.example.args) text += " " + a;
  if (d.needs.port_c) text += " --pin44";
  for (const std::string& v : d.example.volts) text += " --volt " + v;
  for (const std::string& o : d.example.options) text += " --option " + o;
  for (const std::string& dev : d.example.devices) text += " --device " + dev;
  return text;
}

}  // namespace mxr::describe
