// The frame family as the host side knows it: system queries and numeric conversions,
// which take host values and nothing else.
#include "routines/description/families.hpp"

#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

void gen_none(Gen&, Case&) {}
// The true flag goes with arguments the routine stores through: mem overwrites its integer, tvals
// and floattestmulby2 their float, while floatconv only reads.
void gen_mem(Gen& g, Case& c) { c.args = {any_int_value(g, true)}; }
void gen_float_read(Gen& g, Case& c) { c.args = {float_value(g.any_float())}; }
void gen_float_written(Gen& g, Case& c) { c.args = {float_value(g.any_float(), true)}; }
void gen_tvals(Gen& g, Case& c) { c.args = {float_value(g.any_float(), true), any_int_value(g)}; }
void gen_uword(Gen& g, Case& c) { c.args = {any_int_value(g)}; }

void gen_intconv(Gen& g, Case& c) {
  // Half the draws stay near the eight bytes intconv's result can hold; the rest reach lengths
  // where leading bytes are shifted out.
  const auto length = static_cast<uint8_t>(g.chance(0.5) ? g.small(9) : g.small(255));
  size_t room = length;
  if (length > 0 && c.stops_allowed() && g.chance(0.1)) {
    // Always shorter than the length byte says: length 4 gets 0 to 3 bytes, so intconv's loop runs
    // past the string. Length 0 is excluded above, having no shorter room.
    room = static_cast<size_t>(g.range(0, length - 1));
    c.cross("a string holds its length byte's count of bytes", {Ending::FenceStop});
  }
  c.args = {counted(length, random_bytes(g, room)), any_int_value(g)};
}

}  // namespace

std::vector<Description> frame_descriptions() {
  // The second tvals argument is 2^32: nonzero, though its low word is 0.
  return {
      described("autorun", gen_none, {}),
      described("npins", gen_none, {}),
      described("mem", gen_mem, {{"0"}}),
      described("floatconv", gen_float_read, {{"-1.0"}}),
      described("tvals", gen_tvals, {{"0", "4294967296"}}),
      described("floattestmulby2", gen_float_written, {{"1.5"}}),
      described("intconv", gen_intconv, {{"x:8000", "1"}}),
      described("powerof2", gen_uword, {{"63"}}),
  };
}

}  // namespace mxr::describe
