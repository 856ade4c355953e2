// A bench set up as the command line asks, and the calls run on it: one for `mxr call`,
// one per line for `mxr run`, all on the same chip, host and display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "tools/mxr/host_value_syntax.hpp"
#include "package/routine_package.hpp"
#include "tools/gdb/gdb_server.hpp"
#include "bench/pictures/timing_diagram.hpp"

namespace mxr::cli {

// Bad input: the command ends with status 2 and this message.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BenchOptions {
  std::string engine = "emulated";
  std::string package_dir;
  bool pin44 = false;
  std::vector<std::string> volts;  // PIN=V, in13=V .. in15=V, avdd=V
  std::string sysclk_mhz = "40";  // as typed, so that an error can quote it
  unsigned pbdiv = 1;
  std::string timing = bench::TimingProfile().name;  // PROFILE[,NAME=V...]: the core and bus timing
  std::vector<std::string> devices;  // KIND:ARGS
  std::string vcd;                 // where to write the pins' trace of the calls, when set
  bool vcd_given = false;          // --vcd was given (an empty name is refused)
  std::string timing_diagram;      // where to draw it as a timing diagram (.png or .svg), when set
  std::string timing_window;       // START:END in microseconds of the trace, for the diagram
  std::string limit;               // instructions before a call counts as hung (emulated)
  std::string seed;                // of the load address pick (emulated)
  std::string at;                  // a fixed load address (emulated)
  std::vector<std::string> host_options;  // NAME=V: option record members
  std::string memword;             // the host's memory word (MemWordPtr), when set
  std::string devid;               // DEVID, revision included, when set
  std::string temperature;         // the die temperature in degrees Celsius, when set
  std::string resolution;          // WxH of the display
  std::string background;          // the display's colour before the first call
  bool log = false;                // record what each call did, in time order
  std::string gdb;                 // the port of a GDB server each call waits at, when set
};

using bench::LogEntry;

struct ChangedValue {
  std::string param;
  std::string text;  // in the syntax the value was given in, usable as an argument again
  Value::Form form;
  std::vector<int64_t> ints;  // integers as they are now
  uint32_t float_bits = 0;
};

struct ClockOnPin {
  int pin;
  std::optional<double> hz;  // nothing: a clock of unknown frequency
};

// Everything a call did, or did until it stopped.
struct CallReport {
  std::string routine;
  std::vector<std::string> args;
  std::string engine;
  std::optional<uint32_t> load_address;  // emulated engine
  bool result_signed = true;
  std::optional<uint64_t> result;        // nothing when the call stopped
  std::vector<ChangedValue> changed;
  std::string console;
  std::vector<bench::PinRequest> pin_requests;
  std::vector<ClockOnPin> clocks;
  std::vector<std::string> device_lines;  // what each device did or saw so far
  uint64_t ticks_served = 0;             // host tick interrupts the call let through
  uint64_t tick_cycles = 0;              // the cycles their handler took from the call
  uint64_t instructions = 0;             // 0 where the engine counts none
  uint64_t cycles = 0;
  double microseconds = 0;
  std::string timing;                    // the timing profile the cost was charged by
  std::optional<double> spi_sck_hz;      // a routine on SPI1: the SCK it ran at
  std::optional<bench::Fault> fault;
  std::optional<uint32_t> fault_offset;  // the pc within the routine's code
  std::string fault_instruction;
  std::vector<LogEntry> log;
  uint64_t log_dropped = 0;              // entries past the log's limit, counted only
};

class Session {
 public:
  // Throws UsageError for an option it cannot use.
  explicit Session(const BenchOptions& options);

  bench::Bench& bench() { return *bench_; }
  // What --png saves: a display controller's panel when a device has one, else the
  // host's drawing surface.
  const bench::Surface& image() const { return panel_ ? *panel_ : bench_->host().surface(); }
  bool image_is_panel() const { return panel_ != nullptr; }
  const BenchOptions& options() const { return options_; }
  const std::vector<const bench::Device*>& devices() const { return devices_; }

  // A call checked before anything runs: the routine exists and each argument parses.
  struct Call {
    const package::Signature* routine;
    std::vector<std::string> args;
    std::vector<Value> values;
  };
  // Throws UsageError naming the routine or the parameter.
  Call prepare(const std::string& routine, const std::vector<std::string>& args);
  // Runs it through Bench::call; a stopped call is reported, not thrown. Throws UsageError
  // when the bench refuses the call (a value without room, a load address without room, a
  // changed routine file).
  CallReport run(const Call& call);
  // Writes the trace of the calls so far when a VCD was asked for: its line for the report,
  // or nothing; throws std::runtime_error when the file cannot be written.
  std::optional<std::string> write_trace();
  // Draws the trace of the calls so far when a timing diagram was asked for: its line for
  // the report, or nothing; throws std::runtime_error when the file cannot be written.
  std::optional<std::string> write_timing_diagram();

 private:
  std::optional<std::pair<uint32_t, std::string>> code_place(const bench::Fault& fault,
                                                              const std::string& routine);

  BenchOptions options_;
  std::unique_ptr<bench::Bench> bench_;
  const bench::Surface* panel_ = nullptr;
  std::vector<const bench::Device*> devices_;  // in the order attached
  std::optional<package::RoutinePackage> package_;  // for the emulated engine's code
  std::unique_ptr<gdb::GdbServer> gdb_;              // after the bench: it goes first
  pictures::TimeWindow timing_window_;
};

// The value's text, or the text in the file an @FILE argument names for a parameter of
// that kind: blanks at its ends dropped, and for an integer (array) or a hex byte value
// every blank, so that it may run over lines.
std::string argument_text(const std::string& arg, package::Kind kind);

}  // namespace mxr::cli
