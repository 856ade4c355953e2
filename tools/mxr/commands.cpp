#include "commands.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "bench.hpp"
#include "cost_cases.hpp"
#include "core/fault.hpp"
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
  for (const auto& setting : options.volts) {
    try {
      apply_volts(b, setting);
    } catch (const std::exception& e) {
      return bad_arguments("--volt " + setting + ": " + e.what());
    }
  }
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
      bench::write_png(b.host().surface(), options.png);
    } catch (const std::exception& e) {
      return bad_arguments(e.what());
    }
  }
  std::vector<std::vector<uint8_t>> before;
  for (const auto& v : values) before.push_back(b.bytes_of(v));
  bench::CallResult result;
  try {
    result = b.call(options.routine, values);
  } catch (const bench::FaultError& e) {
    std::fprintf(stderr, "mxr: the call stopped: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {  // a routine file changed since the package was read
    return bad_arguments(e.what());
  }

  std::printf("result: %" PRId64 " (0x%016" PRIX64 ")\n", result.signed_value(), result.value);
  for (size_t i = 0; i < values.size(); ++i)
    if (b.bytes_of(values[i]) != before[i])
      std::printf("%s: %s\n", routine->params[i].name.c_str(), show(b, values[i], specs[i]).c_str());
  if (!b.host().console().empty()) std::printf("console: %s\n", b.host().console().c_str());
  show_pins(b);
  if (result.instructions != 0)
    std::printf("cost: %" PRIu64 " instructions, %" PRIu64 " cycles (%.2f us)\n",
                result.instructions, result.cycles, b.clock().microseconds(result.cycles));
  else
    std::printf("cost: %" PRIu64 " cycles (%.2f us)\n", result.cycles,
                b.clock().microseconds(result.cycles));
  if (!options.png.empty()) {
    try {
      bench::write_png(b.host().surface(), options.png);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mxr: %s\n", e.what());
      return 2;
    }
  }
  return 0;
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
      Bench b(bench::Pinout::Pin28, bench::make_engine("emulated", package_dir));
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
