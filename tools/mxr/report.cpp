/*
 * Renders one finished CallReport in two ways, as text lines for a reader and as a JSON object for
 * a script, without changing it. Both use the same hex helpers and fault_line, so a stopped call
 * is described in the same words. The text leaves out most things that did not happen, where the
 * JSON, except for the log, keeps the key with null, zero or an empty value. Logged words are
 * shortened for the reader but stay plain numbers in the JSON.
 */
#include "tools/mxr/report.hpp"

#include <cinttypes>
#include <cstdio>

namespace mxr::cli {

namespace {

// Eight digits is a minimum width, not a cut to 32 bits; word_text therefore sends wider values to
// hex64.
std::string hex32(uint64_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, v);
  return text;
}

std::string hex64(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, v);
  return text;
}

// An argument word as a reader takes it best: small numbers (coordinates, pins, counts)
// in decimal, others (colours, addresses, bit patterns) in hex.
std::string word_text(uint64_t w) {
  // The low 32 bits are read as signed, so 0xFFFFFFFF shows as -1 and 0xFF as 255, while 0xFF00
  // (65280) is past 32767 and shows as 0x0000FF00. A word with higher bits set goes to hex64 even
  // if its low half is small.
  const auto s = static_cast<int32_t>(static_cast<uint32_t>(w));
  if (w <= 0xFFFFFFFF && s >= -32768 && s <= 32767) return std::to_string(s);
  return w > 0xFFFFFFFF ? hex64(w) : hex32(w);
}

// Integers appear in decimal and as their 64-bit pattern, with brackets only around two or more. A
// float's bits are added because its text need not tell one NaN from another.
std::string shown(const ChangedValue& c) {
  char text[64];
  switch (c.form) {
    case Value::Form::Ints: {
      std::string s;
      for (size_t i = 0; i < c.ints.size(); ++i) {
        // The longest piece is 42 characters: a separator of 2, a number of 20, and 20 for the
        // blank, the parentheses and the hex with its prefix. It fits text with room to spare.
        std::snprintf(text, sizeof text, "%s%" PRId64 " (0x%016" PRIX64 ")", i ? ", " : "", c.ints[i],
                      static_cast<uint64_t>(c.ints[i]));
        s += text;
      }
      return c.ints.size() > 1 ? "[" + s + "]" : s;
    }
    case Value::Form::Float: return c.text + " (" + hex32(c.float_bits) + ")";
    default: return c.text;
  }
}

std::string log_line(const LogEntry& e) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%10" PRIu64 "  ", e.cycle);
  switch (e.kind) {
    case LogEntry::Kind::SfrRead: return stamp + std::string("read  ") + e.name + " -> " + hex32(e.value);
    case LogEntry::Kind::SfrWrite: return stamp + std::string("write ") + e.name + " <- " + hex32(e.value);
    case LogEntry::Kind::HostCall: {
      std::string args;
      for (size_t i = 0; i < e.args.size(); ++i) args += (i ? ", " : "") + word_text(e.args[i]);
      return stamp + std::string("call  ") + e.name + "(" + args + ") -> " + word_text(e.value);
    }
  }
  return stamp;
}

}  // namespace

// Needs r.fault to be set, as it is dereferenced unchecked; both callers below test it first. A
// fault that names no routine is put down to the called one.
std::string fault_line(const CallReport& r) {
  const bench::Fault& f = *r.fault;
  std::string line = (f.routine.empty() ? r.routine : f.routine) + ": " + f.what + " at address " +
                     hex32(f.address);
  // A pc of 0 counts as none and is left out here; report_json writes null for it.
  if (f.pc != 0) line += ", pc " + hex32(f.pc);
  if (r.fault_offset) {
    char offset[24];
    std::snprintf(offset, sizeof offset, ", offset 0x%X: ", *r.fault_offset);
    line += offset + r.fault_instruction;
  }
  std::string detail = f.detail;
  // The hint goes into a copy, so the JSON's "detail" stays as the bench gave it while its
  // "report" line carries the hint. It is tied to the emulated engine because --limit counts
  // emulated instructions.
  if (f.kind == bench::FaultKind::Hang && r.engine == "emulated") detail += "; raise it with --limit";
  if (!detail.empty()) line += " (" + detail + ")";
  return line;
}

void print_report(const CallReport& r) {
  if (r.result) {
    // The 64-bit result is shown as signed: all ones prints as -1 (0xFFFFFFFFFFFFFFFF).
    const int64_t v = static_cast<int64_t>(*r.result);
    std::printf("result: %" PRId64 " (%s)\n", v, hex64(*r.result).c_str());
  }
  for (const ChangedValue& c : r.changed) std::printf("%s: %s\n", c.param.c_str(), shown(c).c_str());
  if (!r.console.empty()) std::printf("console: %s\n", r.console.c_str());
  for (const auto& p : r.pin_requests)
    std::printf("ConfigurePin: pin %d, mode %d, option %d\n", p.pin, p.mode, p.option);
  for (const ClockOnPin& c : r.clocks) {
    if (c.hz)
      std::printf("pin %d: a %.9g Hz clock\n", c.pin, *c.hz);
    else
      std::printf("pin %d: a clock of unknown frequency\n", c.pin);
  }
  if (r.spi_sck_hz) std::printf("SPI1: SCK %.9g Hz\n", *r.spi_sck_hz);
  for (const std::string& line : r.device_lines) std::printf("%s\n", line.c_str());
  if (r.ticks_served != 0)
    std::printf("host tick: %" PRIu64 " served, %" PRIu64 " cycles taken from the call\n", r.ticks_served,
                r.tick_cycles);
  // The default timing goes unsaid; any other is named with the cost it charged.
  const std::string timing = r.timing == bench::TimingProfile().name ? "" : ", timing " + r.timing;
  const char* until = r.fault ? " until it stopped" : "";
  // An instruction count of 0 is treated as no count, and only cycles and time are printed.
  if (r.instructions != 0)
    std::printf("cost: %" PRIu64 " instructions, %" PRIu64 " cycles (%.2f us)%s%s\n", r.instructions,
                r.cycles, r.microseconds, timing.c_str(), until);
  else
    std::printf("cost: %" PRIu64 " cycles (%.2f us)%s%s\n", r.cycles, r.microseconds, timing.c_str(),
                until);
  if (!r.log.empty()) {
    std::printf("log (cycle, event):\n");
    for (const LogEntry& e : r.log) std::printf("%s\n", log_line(e).c_str());
    if (r.log_dropped != 0) std::printf("... %" PRIu64 " more entries not logged\n", r.log_dropped);
  }
  // The results gathered up to the stop are still printed above; only this line goes to standard
  // error, so redirected output stays free of it.
  if (r.fault) std::fprintf(stderr, "mxr: the call stopped: %s\n", fault_line(r).c_str());
}

// A script can read every top-level key without testing for it, except "log" and "log_dropped",
// which appear only when there are log entries. The "format" number is not set here.
nlohmann::json report_json(const CallReport& r) {
  using nlohmann::json;
  json j = {{"routine", r.routine}, {"args", r.args}, {"engine", r.engine}};
  j["load_address"] = r.load_address ? json(hex32(*r.load_address)) : json(nullptr);
  if (r.result) {
    // Given three ways because many JSON readers hold numbers as doubles, which lose digits above
    // 2^53; the hex string stays exact.
    j["result"] = {{"signed", static_cast<int64_t>(*r.result)},
                   {"unsigned", *r.result},
                   {"hex", hex64(*r.result)}};
  } else {
    j["result"] = nullptr;
  }
  json changed = json::array();
  for (const ChangedValue& c : r.changed) {
    // "value" is present for every form; "ints" or "bits" is added where the exact number says
    // more than the text.
    json v = {{"param", c.param}, {"value", c.text}};
    if (c.form == Value::Form::Ints) v["ints"] = c.ints;
    if (c.form == Value::Form::Float) v["bits"] = hex32(c.float_bits);
    changed.push_back(v);
  }
  j["changed"] = changed;
  j["console"] = r.console;
  json pins = json::array();
  for (const auto& p : r.pin_requests)
    pins.push_back({{"pin", p.pin}, {"mode", p.mode}, {"option", p.option}, {"cycle", p.cycle}});
  j["pin_requests"] = pins;
  json clocks = json::array();
  for (const ClockOnPin& c : r.clocks)
    clocks.push_back({{"pin", c.pin}, {"hz", c.hz ? json(*c.hz) : json(nullptr)}});
  j["clocks"] = clocks;
  j["devices"] = r.device_lines;
  j["host_tick"] = {{"served", r.ticks_served}, {"cycles", r.tick_cycles}};
  j["spi_sck_hz"] = r.spi_sck_hz ? nlohmann::json(*r.spi_sck_hz) : nlohmann::json(nullptr);
  j["cost"] = {{"instructions", r.instructions},
               {"cycles", r.cycles},
               {"microseconds", r.microseconds},
               {"timing", r.timing}};
  if (r.fault) {
    const bench::Fault& f = *r.fault;
    j["stopped"] = {{"kind", f.what},
                    {"address", hex32(f.address)},
                    {"pc", f.pc ? json(hex32(f.pc)) : json(nullptr)},
                    {"offset", r.fault_offset ? json(*r.fault_offset) : json(nullptr)},
                    {"instruction", r.fault_offset ? json(r.fault_instruction) : json(nullptr)},
                    {"detail", f.detail},
                    {"report", fault_line(r)}};
  } else {
    j["stopped"] = nullptr;
  }
  if (!r.log.empty()) {
    json log = json::array();
    for (const LogEntry& e : r.log) {
      // A host call carries its arguments and result but no address; a register access carries the
      // address as hex text and its value as a number.
      switch (e.kind) {
        case LogEntry::Kind::HostCall:
          log.push_back({{"cycle", e.cycle}, {"event", "host_call"}, {"name", e.name}, {"args", e.args},
                         {"result", e.value}});
          break;
        case LogEntry::Kind::SfrRead:
        case LogEntry::Kind::SfrWrite:
          log.push_back({{"cycle", e.cycle},
                         {"event", e.kind == LogEntry::Kind::SfrRead ? "sfr_read" : "sfr_write"},
                         {"register", e.name},
                         {"address", hex32(e.address)},
                         {"value", e.value}});
          break;
      }
    }
    j["log"] = log;
    j["log_dropped"] = r.log_dropped;
  }
  return j;
}

}  // namespace mxr::cli
