// How a fuzz call ended, and the generated call itself (describe::Case, from the routine's
// description): a case is a pure function of the campaign's seed and the call's index, so
// any call can be replayed alone.
#pragma once

#include "routines/description/case.hpp"
#include "routines/description/gen.hpp"

namespace mxr::fuzz {

using describe::Case;
using describe::Gen;
using Device = describe::DeviceState;
using describe::area;
using describe::counted;
using describe::float_value;
using describe::int_array;
using describe::int_value;
using describe::null_value;

// How a call ended. The order is the order of the report's columns.
enum class Outcome {
  Ok,
  FenceBreach,       // memory, code or a register outside what the call was given
  CpuException,      // address error, invalid instruction, trap, ...
  InstructionLimit,  // still running at the limit: a hang
  ServiceMisuse,     // an unused host slot, or a service argument the routine never passes
  DocumentedWait,    // a hang on a stuck device where the routine's description waits
  AbiBreach,         // a callee-saved register or sp not kept
  StateBreach,       // interrupt enables or peripherals left other than described
  EngineError,       // the bench itself failed (an engine or model error, a worker crash)
};
inline constexpr int kOutcomes = 9;
const char* outcome_name(Outcome o);       // "ok", "fence", ...
const char* outcome_title(Outcome o);      // "fence breach", ...
inline const char* device_name(Device d) { return describe::device_state_name(d); }

// Whether a case outside its routine's data model ended as the limit it crosses admits.
bool admitted(const Case& c, Outcome o);

}  // namespace mxr::fuzz
