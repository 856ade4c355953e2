// What the host side knows of one routine beyond its prototype: the values it takes (one
// generator for calls inside its data model and calls crossing one documented limit), its
// representative call, what the host sets up before calling it, the devices it waits on,
// where it waits without a limit, the interrupt enables it owns and the state it leaves.
// Bench::call carries out the prerequisites; `mxr cost`, mxr-diff, mxr-fuzz and the
// reference test iterate over the descriptions.
//
// Each family describes its routines in routines/<family>/description.cpp, compiled for
// this computer only: the routine units stay self-contained and the shipped bytes do not
// depend on anything here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "routines/description/case.hpp"
#include "routines/description/gen.hpp"

namespace mxr::describe {

// The routine's representative call: what `mxr cost` measures and the first example of
// its section in the routine reference. The words are `mxr call`'s: host values in its
// syntax, then --volt, --option and --device settings (--pin44 comes from Prerequisites).
struct Example {
  std::vector<std::string> args;
  // Default members, so that an example giving only its arguments leaves them empty.
  std::vector<std::string> volts = {};    // PIN=V, in13=V, avdd=V
  std::vector<std::string> options = {};  // NAME=V: option record members
  std::vector<std::string> devices = {};  // KIND:ARGS
};

// What the host has set up before it calls the routine.
struct Prerequisites {
  bool spi1_open = false;     // SPI1 open as the host opens it (SCK = PBCLK / 4); Bench::call opens it
  bool port_c = false;        // the 44-pin chip, which has port C
  bool display_pins = false;  // LCD_CD and LCD_CS of the option record name the display's pins
};

// Reads a chip register by its address, after the call.
using RegisterReader = std::function<uint32_t(uint32_t address)>;

struct Description {
  std::string routine;
  Example example;
  Prerequisites needs;
  // Fills the case's arguments and what its devices do (the setting around it is drawn
  // before, from the same generator).
  std::function<void(Gen&, Case&)> generate;
  std::vector<DeviceState> devices;           // the states of what it waits on
  std::vector<DeviceState> documented_waits;  // where its description waits without a limit
  uint32_t iec0_owned = 0;  // IEC0 bits the routine may change ...
  uint32_t iec0_end = 0;    // ... and the values they end with
  // What else it must leave as described: empty when all is well, else what is not.
  std::function<std::string(const RegisterReader&, const Case&)> end_state;
  // The most instructions a generated call may take, when not 0: the routines whose
  // unbounded waits should be seen soon, and those whose bounded waits are long.
  uint64_t instruction_limit = 0;
  // The limit of a routine whose only long waits are the ones without an end: far above
  // what a working call takes, so a wait that never ends is seen soon.
  static constexpr uint64_t kUnendingWaitLimit = 2'000'000;
  // How often a campaign calls it, against 1 for the others (a costly routine less).
  double weight = 1;
};

// A description of its name, generator and representative call; a family adds the rest.
Description described(std::string routine, void (*generate)(Gen&, Case&), Example example);

// Every routine's description, family by family.
const std::vector<Description>& descriptions();
// The description of that routine, or nullptr.
const Description* find(std::string_view routine);

// The case of a seed: the setting (package, DEVID, interrupt enables and flags, option
// record, the MemWordPtr word) and then the routine's own values and device states.
// Answered reach leaves out the limits whose crossing may stop or hang the call and the
// documented waits.
Case make_case(const Description& d, uint64_t seed, Case::Reach reach = Case::Reach::AnyLimit);

// The representative call as `mxr call` takes it: "call NAME VALUE... [--pin44] ...".
std::string example_command(const Description& d);

}  // namespace mxr::describe
