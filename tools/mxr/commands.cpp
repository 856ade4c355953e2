#include "commands.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "bench.hpp"
#include "catalog.hpp"
#include "cost_cases.hpp"
#include "core/fault.hpp"
#include "core/vcd.hpp"
#include "devices/catalog.hpp"
#include "devices/display_kinds.hpp"
#include "engines/factory.hpp"
#include "host/png_file.hpp"
#include "host_value_syntax.hpp"
#include "package/routine_package.hpp"

namespace mxr::cli {

namespace {

using bench::Bench;
using bench::HostValue;

int bad_arguments(const std::string& message) {
  std::fprintf(stderr, "mxr: %s\n", message.c_str());
  return 2;
}

HostValue place(Bench& b, const ValueSpec& v) {
  switch (v.form) {
    case ValueSpec::Form::Ints: return b.new_ints(v.ints);
    case ValueSpec::Form::Float: return b.new_float(v.f);
    case ValueSpec::Form::Counted: return b.new_counted(v.bytes);
    case ValueSpec::Form::Area: return b.new_bytes(v.bytes);
  }
  return {};
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
  std::string s;
  char pair[4];
  for (uint8_t c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    s += pair;
  }
  return s;
}

// How a changed host value reads back, in the syntax it was given in.
std::string show(Bench& b, const HostValue& value, const ValueSpec& spec) {
  char text[96];
  switch (spec.form) {
    case ValueSpec::Form::Ints: {
      std::string s = spec.ints.size() > 1 ? "[" : "";
      for (uint32_t i = 0; i < spec.ints.size(); ++i) {
        const int64_t v = b.int_at(value, i);
        std::snprintf(text, sizeof text, "%s%" PRId64 " (0x%016" PRIX64 ")", i ? ", " : "", v,
                      static_cast<uint64_t>(v));
        s += text;
      }
      return s + (spec.ints.size() > 1 ? "]" : "");
    }
    case ValueSpec::Form::Float: {
      const float f = b.float_at(value);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      std::snprintf(text, sizeof text, "%.9g (0x%08X)", f, bits);
      return text;
    }
    case ValueSpec::Form::Counted: return "x:" + hex_bytes(b.text_of(value));
    case ValueSpec::Form::Area: return "b:" + hex_bytes(b.bytes_of(value));
  }
  return {};
}

// A pin or input number of a --volt setting (a small decimal number).
int volt_target(const std::string& digits, const std::string& key) {
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("'" + key + "' is no pin number, in13..in15 or avdd");
  return std::stoi(digits);
}

// Applies one --volt setting: PIN=V, in13=V to in15=V or avdd=V.
void apply_volts(Bench& b, const std::string& setting) {
  const size_t eq = setting.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("expected NAME=VOLTS");
  const std::string key = setting.substr(0, eq);
  const std::string number = setting.substr(eq + 1);
  char* end = nullptr;
  const double volts = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0') throw std::invalid_argument("'" + number + "' is no voltage");
  if (key == "avdd") {
    b.chip().conditions().avdd_volts = volts;
  } else if (key.rfind("in", 0) == 0) {
    b.chip().adc().set_internal_input(volt_target(key.substr(2), key),
                                      [volts](uint64_t) { return volts; });
  } else {
    b.add_analog_source(volt_target(key, key), volts);
  }
}

// The SPI1 baud rate divisor the host runs its display at unless a device says otherwise:
// SCK = PBCLK / 4.
constexpr uint32_t kHostSpiBrg = 1;

// A whole number from low to high, or std::invalid_argument.
long whole_number(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high)
    throw std::invalid_argument("'" + text + "' is no whole number from " + std::to_string(low) + " to " +
                                std::to_string(high));
  return v;
}

// Applies one --option setting: NAME=V for an option record member the display routines read.
void apply_host_option(Bench& b, const std::string& setting) {
  const size_t eq = setting.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("expected NAME=VALUE");
  const std::string name = setting.substr(0, eq);
  const auto value = static_cast<signed char>(whole_number(setting.substr(eq + 1), -128, 127));
  option_s& o = b.host().options();
  if (name == "LCD_CD") o.LCD_CD = value;
  else if (name == "LCD_CS") o.LCD_CS = value;
  else if (name == "DISPLAY_ORIENTATION") o.DISPLAY_ORIENTATION = value;
  else throw std::invalid_argument("'" + name + "' is not LCD_CD, LCD_CS or DISPLAY_ORIENTATION");
}

// Applies --resolution HxV.
void apply_resolution(Bench& b, const std::string& setting) {
  const size_t x = setting.find('x');
  if (x == std::string::npos) throw std::invalid_argument("expected HxV, such as 320x240");
  const auto h = static_cast<uint32_t>(whole_number(setting.substr(0, x), 1, 4096));
  const auto v = static_cast<uint32_t>(whole_number(setting.substr(x + 1), 1, 4096));
  b.host().set_resolution(h, v);
}

// The routine's arguments placed on the bench; throws SyntaxError naming the parameter.
std::vector<HostValue> place_args(Bench& b, const package::Signature& routine,
                                  const std::vector<std::string>& args,
                                  std::vector<ValueSpec>& specs) {
  std::vector<HostValue> values;
  for (size_t i = 0; i < args.size(); ++i) {
    try {
      specs.push_back(parse_value(args[i], routine.params[i].kind));
      values.push_back(place(b, specs.back()));
    } catch (const std::exception& e) {
      throw SyntaxError(routine.params[i].name + ": " + e.what());
    }
  }
  return values;
}

// The package, or nothing after saying why it cannot be read.
std::optional<package::RoutinePackage> open_package(const std::string& dir) {
  try {
    return package::RoutinePackage::load(dir);
  } catch (const std::exception& e) {
    bad_arguments(e.what());
    return std::nullopt;
  }
}

// What the call asked of the host's pins, and any clock a peripheral drives onto a pin.
void show_pins(Bench& b) {
  for (const auto& r : b.host().pin_requests())
    std::printf("ConfigurePin: pin %d, mode %d, option %d\n", r.pin, r.mode, r.option);
  for (int pin = 1; pin <= pinout::pin_count(b.chip().pinout()); ++pin) {
    const auto hz = b.chip().pps().clock_on_pin_hz(pin);
    if (!hz)
      std::printf("pin %d: a clock of unknown frequency\n", pin);
    else if (*hz != 0)
      std::printf("pin %d: a %.9g Hz clock\n", pin, *hz);
  }
}

// Writes the call's trace when a VCD was asked for; false after saying why it could not.
bool write_trace(Bench& b, const std::string& path) {
  if (path.empty()) return true;
  try {
    bench::write_vcd_file(path, *b.trace(), {b.clock().sysclk_hz(), b.clock().now()});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr: %s\n", e.what());
    return false;
  }
  std::printf("vcd: %s (%zu level changes)\n", path.c_str(), b.trace()->changes().size());
  return true;
}

}  // namespace

int list_routines(const std::string& package_dir) {
  const auto package = open_package(package_dir);
  if (!package) return 2;
  std::printf("%-18s %6s  %-8s %s\n", "routine", "bytes", "result", "parameters");
  for (const auto& r : package->routines()) {
    std::string params;
    for (const auto& p : r.params)
      params += (params.empty() ? "" : ", ") + p.name + " " + std::string(package::kind_name(p.kind));
    std::printf("%-18s %6u  %-8s %s\n", r.name.c_str(), r.size,
                r.result_signed ? "signed" : "unsigned", params.empty() ? "-" : params.c_str());
  }
  std::printf("%zu routines in %s\n", package->routines().size(), package->dir().c_str());
  return 0;
}

int call_routine(const CallOptions& options) {
  auto engine = bench::make_engine(options.engine, options.package_dir);
  if (!engine) return bad_arguments("unknown engine '" + options.engine + "'");
  Bench b(options.pin44 ? bench::Pinout::Pin44 : bench::Pinout::Pin28, std::move(engine));

  // The routine as the engine runs it: the package's manifest, or the native build's.
  const package::Signature* routine = nullptr;
  try {
    routine = b.engine().find(options.routine);
  } catch (const std::exception& e) {
    return bad_arguments(e.what());
  }
  if (routine == nullptr) return bad_arguments("unknown routine '" + options.routine + "' (see mxr list)");
  if (options.args.size() != routine->params.size())
    return bad_arguments(options.routine + " takes " + std::to_string(routine->params.size()) +
                         " arguments, " + std::to_string(options.args.size()) + " given");
  const double sysclk_hz = options.sysclk_mhz * 1e6;
  try {
    if (!(sysclk_hz >= 1 && sysclk_hz <= bench::Clock::kMaxSysclkHz) || sysclk_hz != std::floor(sysclk_hz))
      throw std::invalid_argument("SYSCLK is a whole number of Hz up to 50 MHz");
    b.set_clocks(static_cast<uint32_t>(sysclk_hz), options.pbdiv);
  } catch (const std::exception& e) {
    char given[64];
    std::snprintf(given, sizeof given, "--sysclk %g --pbdiv %u", options.sysclk_mhz, options.pbdiv);
    return bad_arguments(given + std::string(": ") + e.what());
  }
  for (const auto& setting : options.volts) {
    try {
      apply_volts(b, setting);
    } catch (const std::exception& e) {
      return bad_arguments("--volt " + setting + ": " + e.what());
    }
  }
  for (const auto& setting : options.host_options) {
    try {
      apply_host_option(b, setting);
    } catch (const std::exception& e) {
      return bad_arguments("--option " + setting + ": " + e.what());
    }
  }
  if (!options.resolution.empty()) {
    try {
      apply_resolution(b, options.resolution);
    } catch (const std::exception& e) {
      return bad_arguments("--resolution " + options.resolution + ": " + e.what());
    }
  }
  const bench::Surface* panel = nullptr;  // a display controller's, which --png saves
  std::vector<const bench::Device*> devices;
  for (const auto& device : options.devices) {
    try {
      devices.push_back(&bench::attach_device(b, device));
      if (const bench::Surface* p = bench::panel_of(*devices.back())) panel = p;
    } catch (const std::exception& e) {
      return bad_arguments("--device " + device + ": " + e.what());
    }
  }
  // The host runs SPI1 for its display before the display routines are called.
  if (const catalog::Routine* entry = catalog::find(options.routine);
      entry != nullptr && entry->family == "display" && !b.chip().spi1().on())
    b.host().open_spi(kHostSpiBrg);
  const bench::Surface& image = panel ? *panel : b.host().surface();
  std::vector<ValueSpec> specs;
  std::vector<HostValue> values;
  try {
    values = place_args(b, *routine, options.args, specs);
  } catch (const std::exception& e) {
    return bad_arguments(e.what());
  }

  // An image path that cannot be written is a bad argument: find out before the call runs.
  if (!options.png.empty()) {
    try {
      bench::write_png(image, options.png);
    } catch (const std::exception& e) {
      return bad_arguments(e.what());
    }
  }
  if (!options.vcd.empty()) {
    bench::Trace empty(b.clock(), {});
    try {
      bench::write_vcd_file(options.vcd, empty, {b.clock().sysclk_hz(), b.clock().now()});
    } catch (const std::exception& e) {
      return bad_arguments(e.what());
    }
    b.start_trace();  // from the devices' first moves: a sensor's start signal, a frame under way
  }
  // The host calls once every device is ready for it.
  uint64_t call_from = b.clock().now();
  for (const bench::Device* d : devices) call_from = std::max(call_from, d->call_from());
  b.clock().advance_to(call_from);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& v : values) before.push_back(b.bytes_of(v));
  bench::CallResult result;
  try {
    result = b.call(options.routine, values);
  } catch (const bench::FaultError& e) {
    std::fprintf(stderr, "mxr: the call stopped: %s\n", e.what());
    write_trace(b, options.vcd);  // what the pins did up to the stop
    return 1;
  } catch (const std::exception& e) {  // a routine file changed since the package was read
    return bad_arguments(e.what());
  }

  uint64_t settle = 0;  // the line stays as the call left it while a device finishes
  for (const bench::Device* d : devices) settle = std::max(settle, d->settle_cycles());
  b.clock().advance(settle);

  std::printf("result: %" PRId64 " (0x%016" PRIX64 ")\n", result.signed_value(), result.value);
  for (size_t i = 0; i < values.size(); ++i)
    if (b.bytes_of(values[i]) != before[i])
      std::printf("%s: %s\n", routine->params[i].name.c_str(), show(b, values[i], specs[i]).c_str());
  if (!b.host().console().empty()) std::printf("console: %s\n", b.host().console().c_str());
  show_pins(b);
  for (const bench::Device* d : devices)
    for (const std::string& line : d->report()) std::printf("%s\n", line.c_str());
  if (const uint64_t ticks = b.host().tick().served(); ticks != 0)
    std::printf("host tick: %" PRIu64 " served, %" PRIu64 " cycles taken from the call\n", ticks,
                ticks * b.host().tick().handler_cycles());
  if (result.instructions != 0)
    std::printf("cost: %" PRIu64 " instructions, %" PRIu64 " cycles (%.2f us)\n",
                result.instructions, result.cycles, b.clock().microseconds(result.cycles));
  else
    std::printf("cost: %" PRIu64 " cycles (%.2f us)\n", result.cycles,
                b.clock().microseconds(result.cycles));
  if (!options.png.empty()) {
    try {
      bench::write_png(image, options.png);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mxr: %s\n", e.what());
      return 2;
    }
  }
  return write_trace(b, options.vcd) ? 0 : 2;
}

std::string device_help() {
  std::string help = "Devices (--device KIND:ARGS, repeatable):\n";
  for (const auto& kind : bench::device_kinds()) {
    help += "  " + std::string(kind.name) + ":" + std::string(kind.syntax) + "\n      " + std::string(kind.help) +
            "\n      e.g. --device " + std::string(kind.example) + "\n";
  }
  return help + "  PIN is a port pin (RB5) or a physical pin number; TIME a number with ns, us, ms, s,\n"
                "  or c for SYSCLK cycles, counted from the moment the devices are attached. The call\n"
                "  starts then, or once every device is ready for it (after a sensor's start signal,\n"
                "  inside a frame under way); after it the bench runs on while a device finishes (an LED\n"
                "  chain's latch), and each device says what it did.\n";
}

int cost_table(const std::string& package_dir) {
  const auto package = open_package(package_dir);
  if (!package) return 2;
  int status = 0;
  std::printf("%-18s %6s %12s %8s  %s\n", "routine", "bytes", "instructions", "cycles", "call");
  for (const auto& packaged : package->routines()) {
    const CostCase* c = nullptr;
    for (const CostCase& candidate : kCostCases)
      if (candidate.routine == packaged.name) c = &candidate;
    if (c == nullptr || packaged.params.size() != c->args.size()) {
      std::printf("%-18s %6u %12s %8s  %s\n", packaged.name.c_str(), packaged.size, "-", "-", "-");
      continue;
    }
    std::string call = packaged.name;
    for (const auto& a : c->args) call += " " + a;
    try {
      const catalog::Routine* entry = catalog::find(packaged.name);
      const bool display = entry != nullptr && entry->family == "display";
      Bench b(display ? bench::Pinout::Pin44 : bench::Pinout::Pin28, bench::make_engine("emulated", package_dir));
      if (display) {
        b.host().open_spi(kHostSpiBrg);
        // SetRegion and CompleteDisplay take their pins from the option record: the ones
        // DisplayBitmap's case names (without them the pin services give no register).
        b.host().options().LCD_CD = 44;
        b.host().options().LCD_CS = 43;
      }
      std::vector<ValueSpec> specs;
      const auto result = b.call(packaged.name, place_args(b, packaged, c->args, specs));
      std::printf("%-18s %6u %12" PRIu64 " %8" PRIu64 "  %s\n", packaged.name.c_str(), packaged.size,
                  result.instructions, result.cycles, call.c_str());
    } catch (const std::exception& e) {
      std::printf("%-18s %6u %12s %8s  %s: %s\n", packaged.name.c_str(), packaged.size, "stopped",
                  "-", call.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace mxr::cli
