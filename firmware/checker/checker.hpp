// Static checker for relocatable routine objects.
//
// The host firmware copies a routine's bytes to an arbitrary address and
// calls it, so a routine must not depend on where it lives: no relocations,
// no data outside its own code, no absolute jumps, no branches leaving the
// routine, no $gp, no traps. This checker inspects a cross-compiled object
// and reports every place that breaks one of those rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mxr::checker {

struct Violation {
  std::string object;   // path of the object file as given
  std::string routine;  // routine name, or "" for object-level findings
  uint32_t offset;      // byte offset from the start of the routine
  std::string rule;     // what is wrong, human readable
};

// Checks every `.text.<routine>` section of a little-endian ELF32 MIPS
// relocatable object. Throws std::runtime_error if the file cannot be read
// or is not such an object.
std::vector<Violation> check_object(const std::string& path);

// One-line rendering, e.g.
// "npins+0x1c: relocation R_MIPS_HI16 against 'table' (in t.o)".
std::string describe(const Violation& v);

}  // namespace mxr::checker
