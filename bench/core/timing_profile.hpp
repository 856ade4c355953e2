// The costs of the core and its buses that the chip's documents do not settle, as named
// parameters with the range each can take (docs/bench.md gives the sources and the
// reasoning). `fast` takes each at its cheapest, `slow` at its dearest, and `typical` at
// the value judged most likely, and is the default: a TimingProfile as constructed is
// `typical`. A profile can be picked by name and then changed one parameter at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mxr::bench {

struct TimingProfile {
  // How MUL holds up the pipeline: only an instruction that reads its result waits for
  // it (the MDU table's latency), or, as the 4Kc core manual describes, every next
  // instruction waits 1 cycle (rt 16 bits) or 2 (32 bits) and one more if it reads the
  // result.
  enum class MulStall : uint8_t { Dependents, EveryInstruction };
  // Divide latencies by dividend size 8/16/24/32 bits: the M4K table of the facts
  // (12/19/26/33) or the 4K-family figures (9/17/25/33 unsigned, 10/18/26/34 signed).
  enum class DivideTable : uint8_t { M4k, Core4k };

  // The default, `typical`: the 4K family's pipeline as its core manual and scheduling
  // model describe it (load-use interlock, MFHI/MFLO latency 2, the 4Kc MUL rule and
  // divide figures), one peripheral-bus transfer per SFR access, and no RAM or flash wait
  // states (a host that sets the chip up clears them).
  std::string name = "typical";
  uint32_t load_use = 1;      // cycles an instruction waits for the load right before it (0-1)
  uint32_t hilo_latency = 2;  // cycles from MFHI/MFLO until the next may use the value (1-2)
  MulStall mul = MulStall::EveryInstruction;
  DivideTable divide = DivideTable::Core4k;
  uint32_t ram_wait = 0;          // wait states of a data access to RAM (0-1)
  uint32_t flash_wait = 0;        // wait states of a fetch or data read from flash (0-1)
  uint32_t sfr_access_pbclk = 1;  // PBCLK cycles each SFR access costs (0-2)

  // The named profiles, fast first.
  static TimingProfile fast();
  static TimingProfile typical();
  static TimingProfile slow();
  static const std::vector<std::string>& names();
  // The profile of that name; std::invalid_argument for another name.
  static TimingProfile named(std::string_view name);

  // A profile from its text: a name, then parameters changed, "typical,ram_wait=1"; with
  // no name first the changes apply to the default. std::invalid_argument as named() and set().
  static TimingProfile parse(std::string_view text);

  // Sets one parameter from its text (load_use=1, mul=4kc, divide=core4k, ...);
  // std::invalid_argument names the parameter or value it cannot take. The name becomes
  // the profile's with the change noted ("typical,load_use=0").
  void set(std::string_view parameter, std::string_view value);
  // Each parameter as name=value, in declaration order.
  std::string describe() const;
};

}  // namespace mxr::bench
