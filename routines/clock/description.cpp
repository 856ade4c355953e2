// The clock family as the host side knows it: the reference clock output, and the host's
// Timer 4 tick interrupt, whose enable stopclock and startclock own.
#include "routines/description/families.hpp"

#include "routines/platform/contract/registers.hpp"
#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

void gen_none(Gen&, Case&) {}
void gen_uword(Gen& g, Case& c) { c.args = {any_int_value(g)}; }

Description control(std::string name, void (*gen)(Gen&, Case&), std::vector<std::string> args,
                    uint32_t owned = 0, uint32_t end = 0) {
  Description d;
  d.routine = std::move(name);
  d.generate = gen;
  d.example.args = std::move(args);
  d.iec0_owned = owned;
  d.iec0_end = end;
  return d;
}

}  // namespace

std::vector<Description> clock_descriptions() {
  const uint32_t t4 = 1u << sfr::irq::kT4.bit;
  return {
      control("clockon", gen_uword, {"1"}),
      control("clockoff", gen_uword, {"1"}),
      control("stopclock", gen_none, {}, t4, 0),
      control("startclock", gen_none, {}, t4, t4),
  };
}

}  // namespace mxr::describe
