/*
 * Turns command-line text into a configured bench, runs routines on it and gathers each outcome
 * into a report. The Session constructor applies the options in a fixed order, the clocks early
 * and the trace after the devices, and reports bad input as a UsageError that quotes the option. A
 * call then takes two steps: prepare looks up the routine and parses its arguments, and run
 * executes the prepared call and fills a CallReport. One bench serves all calls of a session, and
 * write_trace and write_timing_diagram read the trace it has gathered by then.
 */
#include "tools/mxr/session.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "bench/chip/sfr_bus.hpp"
#include "bench/core/vcd.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tools/mxr/disasm.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/engines/factory.hpp"
#include "tools/mxr/names.hpp"
#include "tools/mxr/host_settings.hpp"

namespace mxr::cli {

namespace {

using bench::Bench;
using bench::HostValue;

// How many periods of a reference clock left running the VCD shows past the last call.
constexpr double kClockPeriodsShown = 16;

// A whole number option within [low, high].
uint64_t option_number(const std::string& option, const std::string& text, uint64_t low, uint64_t high) {
  int64_t v = 0;
  try {
    v = parse_integer(text);
  } catch (const std::exception& e) {
    throw UsageError(option + ": " + e.what());
  }
  // The sign is judged from the text, because v cannot tell: 18446744073709551615 arrives as -1
  // and the cast turns it back into UINT64_MAX, while a typed -1 gives the same pattern and must
  // be refused.
  const auto n = static_cast<uint64_t>(v);  // the pattern of values above 2^63 as well
  if (text[0] == '-' || n < low || n > high)
    throw UsageError(option + ": " + text + " lies outside " + std::to_string(low) + " to " +
                     std::to_string(high));
  return n;
}

// Numeric options stay text until here, so an empty string means "not given" and leaves the
// engine's own default in place.
std::unique_ptr<bench::Engine> engine_for(const BenchOptions& o) {
  if (o.engine == "emulated") {
    bench::EmulatedOptions e;
    e.package_dir = o.package_dir;
    if (!o.limit.empty()) e.instruction_limit = option_number("--limit", o.limit, 1, UINT64_MAX);
    if (!o.seed.empty()) e.seed = option_number("--seed", o.seed, 0, UINT64_MAX);
    if (!o.at.empty()) e.load_address = static_cast<uint32_t>(option_number("--at", o.at, 0, UINT32_MAX));
    return std::make_unique<bench::EmulatedEngine>(std::move(e));
  }
  // Refused rather than ignored, so that nobody takes a native run for one with a limit, a seed or
  // a fixed address.
  if (!o.limit.empty() || !o.seed.empty() || !o.at.empty())
    throw UsageError("--limit, --seed and --at apply to the emulated engine only");
  auto engine = bench::make_engine(o.engine, o.package_dir);
  if (!engine) throw UsageError("unknown engine '" + o.engine + "' (emulated or native)");
  return engine;
}

// A pin or input number of a --volt setting (a small decimal number).
int volt_target(const std::string& digits, const std::string& key) {
  // Three digits at most keeps std::stoi from overflowing, and the digits-only test keeps out
  // signs and blanks it would accept.
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("'" + key + "' is no pin number or name (23, RB12), in13..in15 or avdd");
  return std::stoi(digits);
}

// Applies one --volt setting: PIN=V, in13=V to in15=V or avdd=V. Each target takes one
// setting: a second one for the same target is refused rather than silently winning.
void apply_volts(Bench& b, const std::string& setting, std::set<std::string>& targets_set) {
  const size_t eq = setting.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("expected NAME=VOLTS");
  const std::string key = setting.substr(0, eq);
  const std::string number = setting.substr(eq + 1);
  char* end = nullptr;
  const double volts = std::strtod(number.c_str(), &end);
  // An empty number needs its own test, since strtod then stops at the terminator just as it does
  // after a good one. strtod also skips leading blanks, hence the isspace test.
  if (number.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(number[0])))
    throw std::invalid_argument("'" + number + "' is no voltage");
  // strtod reads "inf" and "nan" as numbers, so they get this far and are stopped here.
  if (!std::isfinite(volts) || volts < 0)
    throw std::invalid_argument("a voltage is a finite number of volts, 0 or more");
  // The key falls into one of four classes, tested in this order: the supply, an internal input, a
  // named port pin, and otherwise a plain pin number.
  const bool supply = key == "avdd", internal = !supply && key.rfind("in", 0) == 0;
  const bool named = !supply && !internal && !key.empty() && key[0] == 'R';
  int number_of = 0;
  if (named) {  // a port pin by name, as the devices take it: its physical pin
    const bench::Pin& pin = b.pin(key);  // throws for a pin the chip lacks
    // The name splits into port letter and bit: "RB12" gives 'B' and 12. From there on a named pin
    // is handled by its physical number, like one given as digits.
    number_of = pinout::physical_pin(b.chip().pinout(), pin.name()[1],
                                     static_cast<unsigned>(std::stoi(pin.name().substr(2))));
  } else if (!supply) {
    number_of = volt_target(internal ? key.substr(2) : key, key);
  }
  // The normalised target is what exposes duplicates: a pin name and its physical number give the
  // same string, and so do "07" and "7". The "in" prefix keeps internal input 13 apart from pin
  // 13.
  const std::string target = supply ? key : (internal ? "in" : "") + std::to_string(number_of);
  if (supply && volts == 0) throw std::invalid_argument("the analog supply needs more than 0 V");
  // This comes after the checks above and before anything is applied, so a refused duplicate
  // leaves the first voltage in force.
  if (!targets_set.insert(target).second)
    throw std::invalid_argument((named ? key + " (pin " + target + ")" : target) + " has a voltage already");
  if (supply)
    b.chip().conditions().avdd_volts = volts;
  else if (internal)
    b.chip().adc().set_internal_input(number_of, [volts](uint64_t) { return volts; });
  else
    b.add_analog_source(number_of, volts);
}


// Two upper-case digits per byte without separators: the bytes 10 and 255 give "0AFF".
std::string hex_bytes(std::span<const uint8_t> bytes) {
  std::string s;
  char pair[4];
  for (uint8_t c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    s += pair;
  }
  return s;
}

// A changed host value as it reads back, in the syntax it was given in.
ChangedValue changed_value(Bench& b, const HostValue& value, Value::Form form, std::string param) {
  ChangedValue c{std::move(param), {}, form, {}, 0};
  switch (form) {
    case Value::Form::Ints: {
      // Each integer takes 8 bytes, so a 16-byte value holds two and reads "[3,-1]", while a
      // single one is written without brackets.
      for (uint32_t i = 0; i < value.size / 8; ++i) c.ints.push_back(b.int_at(value, i));
      for (size_t i = 0; i < c.ints.size(); ++i) c.text += (i ? "," : "") + std::to_string(c.ints[i]);
      if (c.ints.size() > 1) c.text = "[" + c.text + "]";
      break;
    }
    case Value::Form::Float: {
      c.float_bits = b.word_at(value.address);
      const float f = std::bit_cast<float>(c.float_bits);
      char text[32];
      // A NaN by its pattern, which tells its payload and keeps it as an argument.
      if (std::isnan(f))
        std::snprintf(text, sizeof text, "f:0x%08X", c.float_bits);
      else
        std::snprintf(text, sizeof text, "%.9g", f);
      c.text = text;
      break;
    }
    case Value::Form::Counted: c.text = "x:" + hex_bytes(b.text_of(value)); break;
    case Value::Form::Area: c.text = "b:" + hex_bytes(b.bytes_of(value)); break;
    // A null value has nothing to read back, so its text stays empty.
    case Value::Form::Null: break;
  }
  return c;
}

// A register the 28-pin chip lacks because it has no port C: the fault says so by name.
void explain_missing_port(bench::Fault& fault, bench::Pinout pinout) {
  using sfr::PortRegister;
  const bool unmodelled =
      fault.kind == bench::FaultKind::UnmodelledSfrRead || fault.kind == bench::FaultKind::UnmodelledSfrWrite;
  if (pinout != bench::Pinout::Pin28 || !unmodelled) return;
  // Each register answers for the 16 bytes from its base address: a fault at base + 0xC still
  // belongs to it, one at base + 0x10 does not. register_name gets the exact address, and a detail
  // already present is kept after the new text.
  for (const PortRegister r : sfr::kPortRegisters) {
    bench::Register reg;
    reg.name = std::string(sfr::port_register_stem(r)) + "C";
    reg.address = sfr::port_register('C', r);
    if (fault.address < reg.address || fault.address >= reg.address + 0x10) continue;
    fault.detail = bench::register_name(reg, fault.address) +
                   " does not exist on the 28-pin chip, which has no port C (--pin44 for the 44-pin chip)" +
                   (fault.detail.empty() ? "" : "; " + fault.detail);
    return;
  }
}

}  // namespace

// Text without a leading '@' passes through untouched, blanks included; the trimming below applies
// to file contents only.
std::string argument_text(const std::string& arg, package::Kind kind) {
  if (arg.empty() || arg[0] != '@') return arg;
  const std::string path = arg.substr(1);
  // On Linux a folder can be opened for reading and fails only at the read, which would look like
  // an empty file, so it is ruled out first.
  if (std::filesystem::is_directory(path)) throw UsageError("cannot read " + path + ": a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  s.erase(0, std::find_if_not(s.begin(), s.end(), blank) - s.begin());
  // A long array or hex string may run over lines: an integer, a hex byte or a count
  // holds no blank, so every blank in one goes. A string's text keeps its own.
  const bool packed = kind != package::Kind::Bytes && kind != package::Kind::Float;
  // Hex digits spread as "x: 0A 0B" close up to "x:0A0B". A float file is not packed, because
  // joining "1.5 2" into 1.52 would hide a mistake.
  const bool hex = kind == package::Kind::Bytes && s.rfind("s:", 0) != 0;
  if (packed || hex) std::erase_if(s, blank);
  return s;
}

Session::Session(const BenchOptions& options) : options_(options) {
  bench_ = std::make_unique<Bench>(options.pin44 ? bench::Pinout::Pin44 : bench::Pinout::Pin28,
                                   engine_for(options));
  Bench& b = *bench_;
  const std::string sysclk = "--sysclk " + options.sysclk_mhz;
  char* end = nullptr;
  const double mhz = std::strtod(options.sysclk_mhz.c_str(), &end);
  const double sysclk_hz = mhz * 1e6;
  // The range test is written as a negated "inside" so that NaN, which fails every comparison, is
  // refused too.
  if (options.sysclk_mhz.empty() || *end != '\0' || !(sysclk_hz >= 1 && sysclk_hz <= bench::Clock::kMaxSysclkHz))
    throw UsageError(sysclk + ": SYSCLK is a number of MHz up to 50");
  // Rounding noise from the multiplication stays far below the 0.001 Hz allowed, whereas 0.0327685
  // MHz is 32768.5 Hz, half a hertz off a whole number, and is refused.
  if (std::abs(sysclk_hz - std::round(sysclk_hz)) > 1e-3) {  // 0.3 MHz is 300000 Hz, give or take its binary form
    char hz[48];
    std::snprintf(hz, sizeof hz, "%.1f Hz", sysclk_hz);
    throw UsageError(sysclk + ": SYSCLK is a whole number of Hz, not " + hz);
  }
  try {
    b.set_clocks(static_cast<uint32_t>(std::round(sysclk_hz)), options.pbdiv);
  } catch (const std::exception& e) {
    // The message quotes both options, because set_clocks takes them together and either may be
    // the cause.
    throw UsageError(sysclk + " --pbdiv " + std::to_string(options.pbdiv) + ": " + e.what());
  }
  // The server is built on the bench, so it needs one that already exists, and gdb_ is declared
  // after bench_ so that it is destroyed first. An engine that takes no debugger says so by
  // returning false.
  if (!options.gdb.empty()) {
    const auto port = static_cast<uint16_t>(option_number("--gdb", options.gdb, 0, 65535));
    const std::string dir = options.package_dir.empty() ? package::RoutinePackage::default_dir() : options.package_dir;
    try {
      gdb_ = std::make_unique<gdb::GdbServer>(b, port, dir + "/routines.elf", std::cerr);
    } catch (const std::exception& e) {
      throw UsageError("--gdb " + options.gdb + ": " + e.what());
    }
    if (!b.engine().set_debugger(gdb_.get()))
      throw UsageError("--gdb debugs the package's machine code: the emulated engine only");
  }
  try {
    b.set_timing(bench::TimingProfile::parse(options.timing));
  } catch (const std::invalid_argument& e) {
    throw UsageError("--timing " + options.timing + ": " + e.what());
  }
  // The set outlives the loop's iterations, which is how a repeated target in a later --volt is
  // noticed.
  std::set<std::string> volts_set;
  for (const auto& setting : options.volts) {
    try {
      apply_volts(b, setting, volts_set);
    } catch (const std::exception& e) {
      // The hint depends on the wording of the exception: if the text "chip has no pin R" changes
      // where it is thrown, the --pin44 advice silently disappears here and for --device below.
      const bool pin44_only = !options.pin44 && std::string(e.what()).find("chip has no pin R") != std::string::npos;
      throw UsageError("--volt " + setting + ": " + e.what() + (pin44_only ? " (--pin44 for the 44-pin chip)" : ""));
    }
  }
  std::set<std::string> members_set;
  for (const auto& setting : options.host_options) {
    try {
      apply_option_member(b, setting, members_set);
    } catch (const std::exception& e) {
      throw UsageError("--option " + setting + ": " + e.what());
    }
  }
  const std::pair<const char*, void (*)(Bench&, const std::string&)> settings[] = {
      {"--memword", apply_memword}, {"--devid", apply_devid}, {"--temperature", apply_temperature}};
  // Matched to settings by index, so the two arrays must keep the same order and length.
  const std::string* texts[] = {&options.memword, &options.devid, &options.temperature};
  for (size_t i = 0; i < std::size(settings); ++i) {
    if (texts[i]->empty()) continue;
    try {
      settings[i].second(b, *texts[i]);
    } catch (const std::exception& e) {
      throw UsageError(std::string(settings[i].first) + " " + *texts[i] + ": " + e.what());
    }
  }
  if (!options.resolution.empty()) {
    // The first 'x' splits the text, so "320x240" gives 320 and 240. A width in hex cannot work:
    // "0x140x240" splits after the "0", which lies below the minimum of 1.
    const size_t x = options.resolution.find('x');
    if (x == std::string::npos) throw UsageError("--resolution " + options.resolution + ": expected WxH");
    const auto w = option_number("--resolution", options.resolution.substr(0, x), 1, 4096);
    const auto h = option_number("--resolution", options.resolution.substr(x + 1), 1, 4096);
    b.host().set_resolution(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  }
  for (const auto& device : options.devices) {
    try {
      devices_.push_back(&bench::attach_device(b, device));
      // With several panels the last one attached becomes the session's image; a device without a
      // panel leaves panel_ as it was.
      if (const bench::Surface* p = devices_.back()->panel()) panel_ = p;
    } catch (const std::exception& e) {
      // port C and RA7-RA10 exist on the 44-pin chip only
      const bool pin44_only = !options.pin44 && std::string(e.what()).find("chip has no pin R") != std::string::npos;
      throw UsageError("--device " + device + ": " + e.what() + (pin44_only ? " (--pin44 for the 44-pin chip)" : ""));
    }
  }
  if (!options.timing_diagram.empty()) {
    try {
      // The name and window are checked now, so a mistake shows before any call runs and not when
      // the picture is written.
      pictures::check_picture_name(options.timing_diagram);
      if (!options.timing_window.empty()) timing_window_ = pictures::parse_time_window(options.timing_window);
    } catch (const std::exception& e) {
      throw UsageError("--timing-diagram " + options.timing_diagram + ": " + e.what());
    }
  } else if (!options.timing_window.empty()) {
    throw UsageError("--timing-window applies to --timing-diagram");
  }
  // Both writers dereference the bench's trace, so this condition has to cover every option that
  // makes one of them run.
  if (!options.vcd.empty() || !options.timing_diagram.empty())
    b.start_trace();  // from the devices' first moves: a sensor's start signal, a frame under way
  if (!options.background.empty()) {
    uint64_t colour = 0;
    try {
      colour = option_number("--background", options.background, 0, 0xFFFFFF);
    } catch (const UsageError&) {
      // Replaces the message of option_number, whose decimal bounds would say little about a
      // colour.
      throw UsageError("--background " + options.background + ": a colour 0xRRGGBB, e.g. 0x202020");
    }
    b.host().surface().clear(static_cast<uint32_t>(colour));
  }
}

Session::Call Session::prepare(const std::string& name, const std::vector<std::string>& args) {
  const package::Signature* routine = nullptr;
  try {
    routine = bench_->engine().find(name);
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
  if (routine == nullptr)
    throw UsageError("unknown routine '" + name + "'" + routine_suggestion(name) + " (see mxr list)");
  const size_t n = routine->params.size();
  if (args.size() != n)
    throw UsageError(name + " takes " + std::to_string(n) + (n == 1 ? " argument, " : " arguments, ") +
                     std::to_string(args.size()) + " given");
  // The call keeps the engine's signature pointer, which run dereferences, so it must still be
  // valid then. Its args stay as typed, "@FILE" included, while values holds what was parsed from
  // them.
  Call call{routine, args, {}};
  for (size_t i = 0; i < args.size(); ++i) {
    try {
      call.values.push_back(parse_value(argument_text(args[i], routine->params[i].kind), routine->params[i].kind));
    } catch (const std::exception& e) {
      throw UsageError(routine->params[i].name + ": " + e.what());
    }
  }
  return call;
}

CallReport Session::run(const Call& call) {
  Bench& b = *bench_;
  const package::Signature& routine = *call.routine;
  bench::CallOptions options;
  options.log = options_.log;
  bench::CallRecord record;
  try {
    record = b.call(routine.name, call.values, options);
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
  CallReport report;
  report.routine = routine.name;
  report.args = call.args;
  report.engine = b.engine().name();
  report.load_address = record.load_address;
  report.result_signed = routine.result_signed;
  report.result = record.result;
  // c.index selects both the placed value and its parameter. The contents are read from the bench
  // at this moment, so this has to happen before another call runs.
  for (const bench::ChangedValue& c : record.changed)
    report.changed.push_back(changed_value(b, record.placed[c.index], c.now.form, routine.params[c.index].name));
  report.console = record.console;
  report.pin_requests = record.pin_requests;
  for (int pin = 1; pin <= pinout::pin_count(b.chip().pinout()); ++pin) {
    // An empty result means a clock of unknown frequency and is reported; 0 means no clock, and
    // the pin is left out.
    const auto hz = b.chip().pps().clock_on_pin_hz(pin);
    if (!hz || *hz != 0) report.clocks.push_back({pin, hz});
  }
  report.device_lines = record.device_lines;
  report.ticks_served = record.ticks_served;
  report.tick_cycles = record.tick_cycles;
  report.instructions = record.instructions;
  report.cycles = record.cycles;
  report.microseconds = record.microseconds;
  report.timing = record.timing;
  report.spi_sck_hz = record.spi_sck_hz;
  report.fault = record.fault;
  if (report.fault) explain_missing_port(*report.fault, b.chip().pinout());
  // A pc of 0 stands for a fault without a code position, so no instruction is looked up.
  if (report.fault && report.fault->pc != 0) {
    if (auto place = code_place(*report.fault, routine.name)) {
      report.fault_offset = place->first;
      report.fault_instruction = place->second;
    }
  }
  report.log = std::move(record.log);
  report.log_dropped = record.log_dropped;
  return report;
}

std::optional<std::string> Session::write_trace() {
  if (options_.vcd.empty()) return std::nullopt;
  Bench& b = *bench_;
  bench::VcdOptions vcd{b.clock().sysclk_hz(), b.clock().now()};
  // A reference clock left running is written as edges, and the file runs on for
  // kClockPeriodsShown of its periods so that it shows.
  if (const auto clock = b.chip().pps().clock_output()) {
    vcd.clocks.push_back({&b.pin(clock->pin), clock->hz, clock->since});
    // Periods become SYSCLK cycles: at 40 MHz a 1 MHz clock needs 16 * 40 = 640. They count from
    // the clock's start, so one begun at cycle 1000 needs an end of at least 1640, and max keeps a
    // later end.
    const auto periods = static_cast<uint64_t>(kClockPeriodsShown * b.clock().sysclk_hz() / clock->hz);
    vcd.end_cycle = std::max(vcd.end_cycle, clock->since + periods);
  }
  bench::write_vcd_file(options_.vcd, *b.trace(), vcd);
  return "vcd: " + options_.vcd + " (" + std::to_string(b.trace()->changes().size()) + " level changes)";
}

std::optional<std::string> Session::write_timing_diagram() {
  if (options_.timing_diagram.empty()) return std::nullopt;
  Bench& b = *bench_;
  const auto diagram = pictures::lay_out_timing(*b.trace(), devices_, b.clock().now(), b.clock().sysclk_hz(),
                                                timing_window_);
  pictures::write_picture(pictures::draw_timing_diagram(diagram), options_.timing_diagram);
  size_t items = 0;
  for (const auto& lane : diagram.lanes) items += lane.items.size();
  char window[64];
  // Shows the bounds of the finished diagram, not the text typed for --timing-window, which may be
  // empty.
  std::snprintf(window, sizeof window, "%.2f to %.2f us", diagram.us(diagram.begin), diagram.us(diagram.end));
  return "timing diagram: " + options_.timing_diagram + " (" + std::to_string(diagram.rows.size()) + " pins, " +
         std::to_string(items) + " decoded items, " + window + ")";
}

// The offset of the fault's pc in the routine's code and the instruction there.
std::optional<std::pair<uint32_t, std::string>> Session::code_place(const bench::Fault& fault,
                                                                    const std::string& routine) {
  const std::optional<uint32_t> load = bench_->engine().code_address();
  if (!load) return std::nullopt;
  try {
    // Loaded at the first fault that needs it and kept for later ones, so calls without a fault
    // never pay for reading the package.
    if (!package_) package_ = package::RoutinePackage::load(
        options_.package_dir.empty() ? package::RoutinePackage::default_dir() : options_.package_dir);
    const package::Routine* r = package_->find(routine);
    if (r == nullptr) return std::nullopt;
    const std::vector<uint8_t> code = package_->code(*r);
    // The lower bound is tested first because the subtraction is unsigned and would wrap. With the
    // code at 0x1000 and 64 bytes long, a pc of 0x1010 gives offset 16, and 0x1040 is already
    // outside.
    if (fault.pc < *load || fault.pc - *load >= code.size()) return std::nullopt;
    const uint32_t offset = fault.pc - *load;
    const auto insn = instruction_at(code, offset, [this](uint32_t a) { return address_name(*bench_, a); });
    if (!insn) return std::nullopt;
    return std::pair{offset, insn->text + (insn->note.empty() ? "" : "  ; " + insn->note)};
  } catch (const std::exception&) {
    return std::nullopt;  // the place is a help to the report, not part of the fault
  }
}

}  // namespace mxr::cli
