// mxr: inspect the routine package and call routines on the bench.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.hpp"
#include "host_value_syntax.hpp"
#include "package/routine_package.hpp"

int main(int argc, char** argv) {
  CLI::App app{"mx-routines: the routine package and the bench"};
  app.require_subcommand(1);
  std::string package_dir = mxr::package::RoutinePackage::default_dir();
  app.add_option("--package", package_dir, "the package folder")->capture_default_str();

  auto* list = app.add_subcommand("list", "print each packaged routine with its size and parameters");

  auto* cost = app.add_subcommand(
      "cost", "print each packaged routine's size and the cost of a representative call");

  mxr::cli::CallOptions call;
  auto* call_cmd = app.add_subcommand("call", "call a routine on the bench and print what it did");
  call_cmd->footer(std::string(mxr::cli::kValueSyntaxHelp) + "\n" + mxr::cli::device_help());
  call_cmd->add_option("routine", call.routine, "the routine's name")->required();
  call_cmd->add_option("args", call.args, "one host value per parameter");
  call_cmd->add_option("--engine", call.engine, "emulated (the package's machine code) or native")
      ->capture_default_str();
  call_cmd->add_flag("--pin44", call.pin44, "run on the 44-pin chip (default 28-pin)");
  call_cmd->add_option("--png", call.png, "save the display after the call as a PNG image");
  call_cmd->add_option("--volt", call.volts,
                       "PIN=V: a voltage source on a physical pin; in13=V..in15=V: an internal "
                       "ADC input's voltage; avdd=V: the analog supply (repeatable)");
  call_cmd->add_option("--sysclk", call.sysclk_mhz, "SYSCLK in MHz (up to 50)")->capture_default_str();
  call_cmd->add_option("--pbdiv", call.pbdiv, "PBCLK = SYSCLK / PBDIV: 1, 2, 4 or 8")->capture_default_str();
  call_cmd->add_option("--device", call.devices, "KIND:ARGS: a device on the pins (repeatable; see below)");
  call_cmd->add_option("--vcd", call.vcd, "write every pin's level changes during the call as a VCD file");
  call_cmd->add_option("--option", call.host_options,
                       "NAME=V: an option record member the display routines read: LCD_CD, LCD_CS, "
                       "DISPLAY_ORIENTATION (-128 to 127; repeatable)");
  call_cmd->add_option("--resolution", call.resolution,
                       "HxV: the host's horizontal and vertical display resolution (default 320x240)");

  // The parser would split "[3,1,2]" into three values; an integer array travels as
  // "3,1,2" instead, which the host value syntax reads alike.
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::string& a : args)
    if (a.size() >= 2 && a.front() == '[' && a.back() == ']') a = a.substr(1, a.size() - 2);
  std::reverse(args.begin(), args.end());  // the parser takes them last first
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "mxr: %s (see mxr --help)\n", e.what());
    return 2;
  }
  call.package_dir = package_dir;
  if (*list) return mxr::cli::list_routines(package_dir);
  if (*cost) return mxr::cli::cost_table(package_dir);
  return mxr::cli::call_routine(call);
}
