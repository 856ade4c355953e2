/*
 * Lets a debugger that speaks GDB's remote protocol drive a call on the bench. started() waits for
 * the connection, before() decides ahead of an instruction whether to pause, and ended() reports
 * how the call finished. A pause runs serve(), which passes packets to answer() until one resumes,
 * detaches or kills the call. attached_, stepping_, running_ and breakpoints_ carry the state
 * between these hooks; free_run() clears them and drops the debugger, after which the hooks return
 * at once.
 */
#include "tools/gdb/gdb_server.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/packager/elf_image.hpp"

namespace mxr::gdb {

namespace {

using bench::PausedCpu;

// GDB's own signal numbers, which the remote protocol carries.
constexpr int kSigInt = 2, kSigIll = 4, kSigTrap = 5, kSigAbrt = 6, kSigFpe = 8, kSigBus = 10,
              kSigSegv = 11, kSigSys = 12, kSigXcpu = 24;

// The registers as the debugger numbers them: the processor's 38, then the floating-point
// unit's 32 and its two control registers, which a soft-float routine leaves at 0.
constexpr unsigned kFpuRegisters = 34;
// 38 + 34 = 72 registers, so the reply to 'g' is 576 hex digits long.
constexpr unsigned kAllRegisters = PausedCpu::kRegisters + kFpuRegisters;

// The register layout the debugger reads: MIPS32 with 32-bit registers in the order above.
std::string target_xml() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n<target version=\"1.0\">\n"
      "<architecture>mips:isa32r2</architecture>\n<feature name=\"org.gnu.gdb.mips.cpu\">\n";
  // Each register states its number, because these numbers must match the order in which 'g' sends
  // the values and the index used by 'p' and 'P'.
  auto reg = [](const std::string& name, unsigned regnum, const char* extra = "") {
    return "<reg name=\"" + name + "\" bitsize=\"32\" regnum=\"" + std::to_string(regnum) + "\"" + extra + "/>\n";
  };
  for (unsigned i = 0; i < 32; ++i) xml += reg("r" + std::to_string(i), i);
  xml += reg("lo", PausedCpu::kLo) + reg("hi", PausedCpu::kHi) + reg("pc", PausedCpu::kPc, " type=\"code_ptr\"");
  xml += "</feature>\n<feature name=\"org.gnu.gdb.mips.cp0\">\n";
  xml += reg("status", PausedCpu::kStatus) + reg("badvaddr", PausedCpu::kBadVaddr) + reg("cause", PausedCpu::kCause);
  xml += "</feature>\n<feature name=\"org.gnu.gdb.mips.fpu\">\n";
  // The floating-point numbers follow the processor's: f0 is 38, f31 is 69, fcsr 70 and fir 71.
  for (unsigned i = 0; i < 32; ++i) xml += reg("f" + std::to_string(i), PausedCpu::kRegisters + i, " type=\"ieee_single\"");
  xml += reg("fcsr", PausedCpu::kRegisters + 32, " group=\"float\"") + reg("fir", PausedCpu::kRegisters + 33, " group=\"float\"");
  return xml + "</feature>\n</target>\n";
}

// A 32-bit register as the protocol sends it: its bytes in the target's (little-endian) order.
std::string word_hex(uint32_t v) {
  // Eight digits and the terminating NUL. 0x12345678 is sent as "78563412".
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}

// The inverse of word_hex: exactly four bytes, gathered from the last to the first, so "78563412"
// gives 0x12345678. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended into
// the upper bits.
std::optional<uint32_t> hex_word(const std::string& hex) {
  const auto bytes = from_hex(hex);
  if (!bytes || bytes->size() != 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>((*bytes)[static_cast<size_t>(i)]);
  return v;
}

// More than 16 digits would not fit in 64 bits, and the end pointer rejects trailing characters:
// "1f" gives 31, "1g" gives nothing.
std::optional<uint64_t> hex_number(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  char* end = nullptr;
  const uint64_t v = std::strtoull(text.c_str(), &end, 16);
  return *end == '\0' ? std::optional(v) : std::nullopt;
}

// "ADDR,LENGTH" as packets write them.
std::optional<std::pair<uint32_t, uint32_t>> address_and_length(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto a = hex_number(text.substr(0, comma)), n = hex_number(text.substr(comma + 1));
  // The address must fit in 32 bits, and the length is capped at 4096 bytes, which bounds the work
  // and the reply of a single packet.
  if (!a || !n || *a > 0xFFFFFFFF || *n > 0x1000) return std::nullopt;
  return std::pair{static_cast<uint32_t>(*a), static_cast<uint32_t>(*n)};
}

// Two hex digits: kSigTrap becomes "S05", kSigSegv "S0b".
std::string signal_reply(int signal) {
  char text[8];
  std::snprintf(text, sizeof text, "S%02x", signal);
  return text;
}

// How long the debugger has to take a call's end and hang up before the bench goes on.
constexpr int kLastWordMs = 2000;

// An 'O' packet carries text for the debugger to print, in hex: "hi" is sent as "O6869".
std::string console(const std::string& text) { return "O" + to_hex(text); }


}  // namespace

// Gives the debugger the nearest Unix signal, for example SIGXCPU for a call that used up its
// instructions. Kinds not listed end as SIGABRT. ended() uses the number in both its stop reply
// and its final 'X' reply.
int signal_for(const bench::Fault& fault) {
  using bench::FaultKind;
  switch (fault.kind) {
    case FaultKind::Hang: return kSigXcpu;
    case FaultKind::AddressErrorOnLoad:
    case FaultKind::AddressErrorOnStore: return kSigBus;
    case FaultKind::UnmappedRead:
    case FaultKind::UnmappedWrite:
    case FaultKind::AccessOutsideMemory:
    case FaultKind::UnmodelledSfrRead:
    case FaultKind::UnmodelledSfrWrite:
    case FaultKind::ReadOnlySfrWrite:
    case FaultKind::NoHostService:
    case FaultKind::FetchOutsideRoutine:
    case FaultKind::ReadOutsideFence:
    case FaultKind::WriteOutsideFence:
    case FaultKind::AccessOutsideFence: return kSigSegv;
    case FaultKind::InvalidInstruction:
    case FaultKind::CoprocessorUnusable: return kSigIll;
    case FaultKind::Break: return kSigTrap;
    case FaultKind::Trap:
    case FaultKind::IntegerOverflow: return kSigFpe;
    case FaultKind::Syscall: return kSigSys;
    default: return kSigAbrt;
  }
}

GdbServer::GdbServer(bench::Bench& bench, uint16_t port, std::string elf, std::ostream& say)
    : bench_(bench), connection_(port), elf_(std::move(elf)), say_(say) {}

void GdbServer::started(const bench::CodePlace& place) {
  routine_ = place.routine;
  // Cleared first, so that an earlier routine's offset cannot survive when this one has no symbol
  // or the ELF file cannot be read.
  text_offset_.reset();
  try {
    const auto functions = firmware::read_functions(elf_);
    if (auto f = functions.find(place.routine); f != functions.end())
      text_offset_ = int64_t{place.address} + place.entry - int64_t{f->second.address};
  } catch (const std::exception&) {
    // no symbols: the debugger still debugs the bytes
  }
  char where[64];
  std::snprintf(where, sizeof where, "0x%08X", place.address + place.entry);
  const std::string target = "127.0.0.1:" + std::to_string(port());
  // std::endl flushes the line, so the user can read where to connect before accept() starts to
  // wait.
  say_ << "mxr: gdb: " << place.routine << " starts at " << where << "; waiting for a debugger on " << target
       << ", e.g. gdb-multiarch " << elf_ << " -ex 'set architecture mips:isa32r2' -ex 'target remote " << target
       << "'" << std::endl;
  connection_.accept();
  attached_ = true;
  stepping_ = true;  // the first instruction waits for the debugger
  breakpoints_.clear();
  last_stop_ = signal_reply(kSigTrap);
  since_poll_ = 0;
  // The debugger has not resumed anything yet, so the first pause must not send a stop reply; the
  // debugger asks for last_stop_ with '?'.
  running_ = false;
}

void GdbServer::before(uint32_t pc, PausedCpu& cpu) {
  if (!attached_) return;
  bool pause = stepping_ || breakpoints_.count(pc) != 0;
  int signal = kSigTrap;
  // A debugger asks a running call to stop with a byte of its own, looked for now and then.
  if (!pause && ++since_poll_ >= 4096) {
    // Only instructions that do not pause are counted, so the connection is looked at on every
    // 4096th of them and not at the cost of a check on each.
    since_poll_ = 0;
    if (connection_.interrupt_pending()) pause = true, signal = kSigInt;
    // This is also where a debugger that vanished during a long run is noticed; the call then goes
    // on without it.
    if (!connection_.connected()) return free_run();
  }
  if (!pause) return;
  // A step lasts one instruction: the flag is dropped at the pause and set again only if the
  // debugger asks for another step.
  stepping_ = false;
  last_stop_ = signal_reply(signal);
  // A stop reply answers an earlier resume packet. Sent without one, it would be taken as the
  // answer to the debugger's next request.
  if (running_) connection_.send(last_stop_);
  running_ = false;
  switch (serve(cpu, false)) {
    // A step is also a resume, hence the fall through to running_: the pause at the next
    // instruction then owes a stop reply.
    case Resume::Step: stepping_ = true; [[fallthrough]];
    case Resume::Continue: running_ = true; break;
    case Resume::Detach: free_run(); break;
    case Resume::Kill:
      // Detaching comes before the fault is raised, so that ended(), if it is told of this fault,
      // finds no debugger and returns.
      free_run();
      bench::raise_fault(bench::FaultKind::StoppedByDebugger, pc);
  }
}

void GdbServer::ended(const bench::Fault* fault, PausedCpu& cpu) {
  if (!attached_) return;
  if (fault == nullptr) {
    // The result is taken as 64 bits, with the low word in register 2 and the high word in
    // register 3: 5 and 1 give 0x100000005.
    const uint64_t value = cpu.reg(2) | (uint64_t{cpu.reg(3)} << 32);
    char text[96];
    std::snprintf(text, sizeof text, " returned %" PRId64 " (0x%016" PRIX64 ")\n", static_cast<int64_t>(value), value);
    connection_.send(console(routine_ + text));
    // "W00" reports an exit with status 0. The text has to go out before it, since the debugger
    // regards the program as gone afterwards.
    connection_.send("W00");
    connection_.close_after(kLastWordMs);
    return free_run();
  }
  const int signal = signal_for(*fault);
  connection_.send(console(fault->report() + "\n"));
  last_stop_ = signal_reply(signal);
  // After a fault the debugger stays connected, so registers and memory can still be examined in
  // the state the fault left.
  connection_.send(last_stop_);
  running_ = false;
  // Any answer but a detach, a step included, means that the debugger awaits an ending, so it is
  // told that the signal killed the program: SIGSEGV gives "X0b". After a detach nothing more is
  // sent.
  if (serve(cpu, true) != Resume::Detach) {
    char reply[8];
    std::snprintf(reply, sizeof reply, "X%02x", signal);
    connection_.send(reply);
    connection_.close_after(kLastWordMs);
  }
  free_run();
}

// last_stop_, text_offset_ and since_poll_ are left alone because started() sets them afresh for
// the next call.
void GdbServer::free_run() {
  attached_ = false;
  stepping_ = false;
  running_ = false;
  breakpoints_.clear();
  connection_.close_client();
}

GdbServer::Resume GdbServer::serve(PausedCpu& cpu, bool ended) {
  for (;;) {
    const auto packet = connection_.receive();
    if (!packet) return Resume::Detach;  // the debugger has gone: the call goes on alone
    if (*packet == RemoteConnection::kInterrupt) continue;  // already stopped
    const char kind = packet->empty() ? '\0' : (*packet)[0];
    // A resume packet gets no reply here: the debugger waits for the stop or exit reply that
    // before() or ended() sends later. A signal passed along with 'C' is ignored.
    if (kind == 'c' || kind == 'C' || *packet == "vCont;c" || packet->rfind("vCont;c:", 0) == 0 ||
        packet->rfind("vCont;C", 0) == 0)
      return Resume::Continue;
    // Once the call has ended there is no next instruction to stop at, so a step counts as a
    // continue.
    if (kind == 's' || kind == 'S' || packet->rfind("vCont;s", 0) == 0 || packet->rfind("vCont;S", 0) == 0)
      return ended ? Resume::Continue : Resume::Step;
    if (kind == 'k' || packet->rfind("vKill", 0) == 0) return Resume::Kill;
    if (kind == 'D') {
      // The acknowledgement has to be sent now, because the caller closes the connection after a
      // detach.
      connection_.send("OK");
      return Resume::Detach;
    }
    connection_.send(answer(*packet, cpu));
  }
}

std::string GdbServer::answer(const std::string& packet, PausedCpu& cpu) {
  const char kind = packet.empty() ? '\0' : packet[0];
  const std::string rest = packet.empty() ? "" : packet.substr(1);
  // A floating-point register reads as 0 but still takes its eight digits, which keeps later
  // registers at their place in the 'g' reply.
  auto reg_hex = [&cpu](unsigned n) { return word_hex(n < PausedCpu::kRegisters ? cpu.reg(n) : 0); };
  switch (kind) {
    case '?': return last_stop_;
    case 'g': {
      std::string all;
      for (unsigned n = 0; n < kAllRegisters; ++n) all += reg_hex(n);
      return all;
    }
    case 'G': {
      // Register n occupies the eight digits from 8 * n, so register 2 starts at digit 16; a short
      // packet ends the loop early. Registers from kPc on are not written, and a value that is
      // unchanged or not valid hex is skipped.
      for (unsigned n = 0; n < PausedCpu::kPc && 8 * (n + 1) <= rest.size(); ++n)
        if (const auto v = hex_word(rest.substr(8 * n, 8)); v && *v != cpu.reg(n)) cpu.set_reg(n, *v);
      return "OK";
    }
    case 'p': {
      const auto n = hex_number(rest);
      return n && *n < kAllRegisters ? reg_hex(static_cast<unsigned>(*n)) : "E00";
    }
    case 'P': {
      const size_t eq = rest.find('=');
      // Without '=' the substring is the whole text, but v is then empty and the packet is refused
      // below.
      const auto n = hex_number(rest.substr(0, eq));
      const auto v = eq == std::string::npos ? std::nullopt : hex_word(rest.substr(eq + 1));
      if (!n || !v) return "E00";
      if (*n >= PausedCpu::kRegisters) return "OK";  // the unused floating-point unit
      return cpu.set_reg(static_cast<unsigned>(*n), *v) ? "OK" : "E01";
    }
    case 'm': {
      const auto range = address_and_length(rest);
      if (!range) return "E00";
      const std::string bytes = read_memory(range->first, range->second);
      // A range that is readable only at its start returns that part; the error is kept for a
      // request whose first byte cannot be read.
      return bytes.empty() && range->second != 0 ? "E01" : to_hex(bytes);
    }
    case 'M': {
      const size_t colon = rest.find(':');
      const auto range = address_and_length(rest.substr(0, colon));
      const auto bytes = colon == std::string::npos ? std::nullopt : from_hex(rest.substr(colon + 1));
      // The data must hold exactly the announced number of bytes, otherwise nothing is written.
      if (!range || !bytes || bytes->size() != range->second) return "E00";
      return write_memory(range->first, *bytes) ? "OK" : "E01";
    }
    case 'Z':
    case 'z': {
      // Software and hardware breakpoints alike: the call pauses before the instruction.
      if (rest.size() < 2 || (rest[0] != '0' && rest[0] != '1') || rest[1] != ',') return "";
      // The packet reads "0,ADDR,KIND"; KIND is parsed like a length and then ignored. Types other
      // than 0 and 1, such as watchpoints, got the empty reply that means unsupported.
      const auto where = address_and_length(rest.substr(2));
      if (!where) return "E00";
      if (kind == 'Z')
        breakpoints_.insert(where->first);
      else
        breakpoints_.erase(where->first);
      return "OK";
    }
    // There is a single thread, numbered 1, so selecting it or asking whether it is alive
    // succeeds.
    case 'H':
    case 'T': return "OK";
    default: break;
  }
  // PacketSize is in hex: 16384 bytes, room for the longest 'm' reply, whose 4096 bytes take 8192
  // digits.
  if (packet.rfind("qSupported", 0) == 0) return "PacketSize=4000;qXfer:features:read+;vContSupported+";
  if (packet == "vCont?") return "vCont;c;C;s;S";
  if (packet == "qAttached") return "1";
  if (packet == "qC") return "QC1";
  // The thread list comes in parts: "m1" names thread 1, and the "l" for the next request ends the
  // list.
  if (packet == "qfThreadInfo") return "m1";
  if (packet == "qsThreadInfo") return "l";
  if (packet.rfind("qSymbol", 0) == 0) return "OK";
  if (packet == "qOffsets") {
    if (!text_offset_) return "";
    char offsets[80];
    const auto o = static_cast<uint64_t>(*text_offset_);  // two's complement: GDB adds it modulo 2^64
    // The three sections get the same offset, so the image moves as a whole. An offset of -0x1000
    // is printed as fffffffffffff000.
    std::snprintf(offsets, sizeof offsets, "Text=%" PRIx64 ";Data=%" PRIx64 ";Bss=%" PRIx64, o, o, o);
    return offsets;
  }
  const std::string features = "qXfer:features:read:target.xml:";
  if (packet.rfind(features, 0) == 0) {
    const auto range = address_and_length(packet.substr(features.size()));
    static const std::string xml = target_xml();
    if (!range) return "E00";
    if (range->first >= xml.size()) return "l";
    const std::string part = xml.substr(range->first, range->second);
    // 'm' says that more follows and 'l' marks the last part: 3000 bytes asked for in pieces of
    // 0x800 come as 'm' with 2048 bytes, then 'l' with 952.
    return (range->first + part.size() >= xml.size() ? "l" : "m") + part;
  }
  return "";  // not supported
}

std::string GdbServer::read_memory(uint32_t address, uint32_t length) {
  using bench::Memory;
  std::string bytes;
  std::optional<std::pair<uint32_t, uint32_t>> sfr;  // the register word read last: each is read once
  // Reading stops at the first address that has no memory or register behind it, and the bytes
  // gathered so far are returned; the caller tells a short result from a failed one.
  for (uint32_t a = address; bytes.size() < length; ++a) {
    if (Memory::kFlash.contains(a) || Memory::kRam.contains(a)) {
      bytes += static_cast<char>(bench_.memory().bytes(a, 1)[0]);
    } else if (Memory::kSfr.contains(a)) {
      if (!sfr || sfr->first != (a & ~3u)) {
        try {
          sfr = std::pair{a & ~3u, bench_.chip().sfr().read32(a & ~3u)};  // through the register's model
        } catch (const std::exception&) {
          break;  // no register there
        }
      }
      // Picks the byte out of the little-endian word: for 0x12345678 an address ending in binary
      // 10 shifts by 16 and yields 0x34.
      bytes += static_cast<char>(sfr->second >> (8 * (a & 3)));
    } else {
      break;
    }
  }
  return bytes;
}

bool GdbServer::write_memory(uint32_t address, const std::string& bytes) {
  // The whole range must lie in RAM, otherwise nothing is written; flash and peripheral registers,
  // though readable above, are refused.
  if (!bench::Memory::kRam.contains(address, static_cast<uint32_t>(bytes.size()))) return false;
  if (!bytes.empty()) std::memcpy(bench_.memory().bytes(address, static_cast<uint32_t>(bytes.size())).data(), bytes.data(), bytes.size());
  return true;
}

}  // namespace mxr::gdb
