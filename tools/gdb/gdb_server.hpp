// A GDB remote-protocol server on a call's processor: a debugger (gdb-multiarch with
// `set architecture mips:isa32r2` and `target remote 127.0.0.1:PORT`) connects before the
// routine's first instruction and can read and write registers, read memory (the host
// values, the stack, the code and the host table, the SFR window read through the chip's
// models), write RAM, set software breakpoints, single-step and continue. A call that
// returns ends the debugger's session as an exit; one that stops ends it with a signal
// (a fence breach SIGSEGV, an address error SIGBUS, a bad instruction SIGILL, the
// instruction limit SIGXCPU, ...) and a console message with the bench's report.
//
// Each call waits for its own connection. The routine's symbols come from the package's
// routines.elf: the server answers qOffsets with the distance from its address there to
// where the call placed it, so a debugger started on that file finds them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "bench/bench.hpp"
#include "bench/engines/debugger.hpp"
#include "tools/gdb/remote_connection.hpp"

namespace mxr::gdb {

class GdbServer : public bench::Debugger {
 public:
  // Listens at once (std::runtime_error when it cannot); `elf` is the image whose symbols
  // the debugger loads, `say` where the server tells the user what to type.
  GdbServer(bench::Bench& bench, uint16_t port, std::string elf, std::ostream& say);

  uint16_t port() const { return connection_.port(); }

  void started(const bench::CodePlace& place) override;
  void before(uint32_t pc, bench::PausedCpu& cpu) override;
  void ended(const bench::Fault* fault, bench::PausedCpu& cpu) override;

 private:
  enum class Resume { Continue, Step, Detach, Kill };
  // Answers the debugger's packets while the call waits, until it says go on; after the
  // call's end a step goes on as a continue does.
  Resume serve(bench::PausedCpu& cpu, bool ended);
  // The reply to a packet that leaves the call waiting ("" for one not supported).
  std::string answer(const std::string& packet, bench::PausedCpu& cpu);
  std::string read_memory(uint32_t address, uint32_t length);
  bool write_memory(uint32_t address, const std::string& bytes);
  // Lets the call run on without the debugger.
  void free_run();

  bench::Bench& bench_;
  RemoteConnection connection_;
  std::string elf_;
  std::ostream& say_;
  std::string routine_;
  std::optional<int64_t> text_offset_;   // the routine's load address less its ELF address
  std::set<uint32_t> breakpoints_;
  bool stepping_ = false;       // pause before the next instruction
  bool attached_ = false;       // a debugger follows this call
  bool running_ = false;        // the debugger waits for a stop reply
  std::string last_stop_ = "S05";
  uint64_t since_poll_ = 0;     // instructions since the connection was last looked at
};

// The signal a debugger shows for a stopped call, by the fault's kind, in GDB's numbering.
int signal_for(const bench::Fault& fault);

}  // namespace mxr::gdb
