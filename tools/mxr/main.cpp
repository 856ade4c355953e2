// mxr: inspect the routine package and call routines on the bench.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/mxr/command_line.hpp"
#include "tools/mxr/commands.hpp"
#include "tools/mxr/host_value_syntax.hpp"
#include "package/manifest.hpp"
#include "package/routine_package.hpp"
#include "tools/mxr/host_settings.hpp"

namespace {

using namespace mxr::cli;

const char* const kExamples =
    "Examples:\n"
    "  mxr list\n"
    "  mxr call powerof2 10\n"
    "  mxr call readADC 23 0 --volt 23=1.65 --log\n"
    "  mxr call Ellipse 160 120 50 30 0xFF 0xFF00 --png ellipse.png --json\n"
    "  mxr run shapes.txt --png shapes.png\n"
    "  mxr disasm readADC\n"
    "  mxr show readADC\n"
    "  mxr help call\n";

// The options that set up the bench, shared by call and run.
void add_bench_options(CLI::App* c, BenchOptions& b, Output& out) {
  // The parser keeps references to the members of b and out, so both must outlive the parse.
  // capture_default_str copies the member's present value into the help, so the defaults have to
  // be in place before this function runs.
  c->add_option("--engine", b.engine, "emulated (the package's machine code) or native (the routines "
                                      "compiled for this computer)")
      ->capture_default_str();
  c->add_flag("--pin44", b.pin44, "run on the 44-pin chip (default 28-pin)");
  c->add_option("--volt", b.volts,
                "PIN=V: a voltage source on a physical pin; in13=V..in15=V: an internal ADC input's "
                "voltage; avdd=V: the analog supply (repeatable, once per target)");
  c->add_option("--sysclk", b.sysclk_mhz, "SYSCLK in MHz, a whole number of Hz up to 50 MHz and fast enough for the host's tick (0.224 MHz with PBDIV 1)")->capture_default_str();
  c->add_option("--pbdiv", b.pbdiv, "PBCLK = SYSCLK / PBDIV: 1, 2, 4 or 8")->capture_default_str();
  c->add_option("--timing", b.timing,
                "PROFILE[,NAME=V...]: the core and bus costs the chip's documents leave open: fast, "
                "typical or slow, then parameters changed: load_use, hilo_latency, mul, divide, "
                "ram_wait, flash_wait, sfr_access_pbclk (docs/bench.md)")
      ->capture_default_str();
  c->add_option("--device", b.devices, "KIND:ARGS: a device on the pins (repeatable; see below)");
  c->add_option("--vcd", b.vcd, "write every pin's level changes during the call(s) as a VCD file");
  c->add_option("--timing-diagram", b.timing_diagram,
                "draw the pins' levels during the call(s) and what the devices decoded as a timing "
                "diagram, FILE.png or FILE.svg");
  c->add_option("--timing-window", b.timing_window,
                "START:END: the diagram's stretch in microseconds from the trace's start (either "
                "may be left out)");
  // The default in this help text, like those in several texts below, is typed by hand; changing
  // it in BenchOptions does not change the help.
  c->add_option("--limit", b.limit, "instructions a call may retire before it counts as hung "
                                    "(emulated; default 100000000)");
  c->add_option("--seed", b.seed, "seed of the load address each call picks (emulated; default 1)");
  c->add_option("--at", b.at, "load every routine at this word-aligned address instead (emulated)");
  // The names are fetched when the option is registered, so the help follows option_member_names()
  // without an edit here.
  c->add_option("--option", b.host_options,
                "NAME=V: an option record member as the host leaves it (repeatable, once per member): " +
                    option_member_names() + "; chars -128 to 127, ints 32-bit, floats in the float syntax");
  c->add_option("--memword", b.memword, "the host's memory word (MemWordPtr) that mem returns (default 0)");
  c->add_option("--devid", b.devid, "DEVID as the chip reads it, revision in bits 31-28 (default "
                                    "0x26610053, with --pin44 0x2661A053); the pins follow --pin44");
  c->add_option("--temperature", b.temperature, "the chip's die temperature in degrees Celsius, -40 to 105, "
                                                "for readinternaltemp (default 25)");
  c->add_option("--resolution", b.resolution,
                "WxH: the host's horizontal and vertical display resolution (default 320x240)");
  c->add_option("--background", b.background, "the display's colour before the first call, 0xRRGGBB "
                                              "(default 0, black)");
  c->add_option("--png", out.png, "save the display after the call(s) as a PNG image (an LED "
                                  "chain's colours, or ReadCamera's frame beside the camera's, when "
                                  "such a device and no display is attached); left alone when a call stops");
  c->add_flag("--json", out.json, "print the report as JSON (docs/cli.md gives its fields)");
  c->add_option("--gdb", b.gdb, "PORT: wait before each call's first instruction for a debugger "
                                "(gdb-multiarch, target remote 127.0.0.1:PORT; 0 picks a free port; emulated)");
  c->add_flag("--log", b.log, "add each call's host service calls and SFR reads and writes, in time "
                              "order with cycle stamps");
}

// A parser's message without the "--" mxr put before the values: the user never typed it.
std::string without_marker(std::string message) {
  // Erasing three of the four characters keeps the last one, so "args: -- 5" becomes "args: 5" and
  // a line break after the marker survives.
  for (const char* marker : {" -- ", " --\n"})
    for (size_t at; (at = message.find(marker)) != std::string::npos;) message.erase(at, 3);
  // A marker that ends the message has no blank or line break behind it, so the loop above does
  // not find it.
  if (message.size() >= 3 && message.compare(message.size() - 3, 3, " --") == 0) message.resize(message.size() - 3);
  return message;
}

// Standard output is a result like any other: a failed write fails the command.
int finished(int status) {
  // std::cout goes first: while it is synchronized with stdio, its output lands in stdout's
  // buffer, which fflush then writes out.
  std::cout.flush();
  // ferror also reports a write that failed earlier, when the buffer filled up during printing.
  // errno can be 0 by this point, hence EIO as the fallback.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    std::fprintf(stderr, "mxr: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
    return kExitOutputFailed;
  }
  return status;
}

}  // namespace

// Registers the commands and their options, puts the marker before the values, parses, and then
// runs one command or prints help or the version. The order matters because values_behind_marker
// is handed the app and needs it complete. Paths that print to standard output return through
// finished(), so that a failed write changes the exit status; the bad-input paths that write only
// to standard error return directly.
int main(int argc, char** argv) {
  // A closed pipe is a failed write like any other (status 3), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"mx-routines: inspect the routine package and call its routines on a virtual "
               "PIC32MX170 (the bench)",
               "mxr"};
  app.footer(std::string(kExamples) + "\n" + kExitStatusHelp);
  // Zero commands must pass the parser so that mxr --version works and a bare mxr can print the
  // help further down. The maximum of one is what lets the commands share the variables they fill.
  app.require_subcommand(0, 1);
  bool version = false;
  app.add_flag("--version", version, "print mxr's version and the package it reads");
  // Set before the parse so that the help can show it as the default; --package then overwrites
  // it.
  std::string package_dir = mxr::package::RoutinePackage::default_dir();
  app.add_option("--package", package_dir, "the package folder (or $MXR_PACKAGE)")->capture_default_str();

  // The --json flags of the different commands all write to this one record, whichever command is
  // chosen.
  Output out;
  auto* list = app.add_subcommand("list", "print each packaged routine with its size and parameters");
  list->add_flag("--json", out.json, "print the list as JSON");
  list->footer("Examples:\n  mxr list\n  mxr --package DIR list --json\n");

  auto* cost = app.add_subcommand("cost", "print each packaged routine's size and the cost of a typical call");
  cost->add_flag("--json", out.json, "print the table as JSON");
  cost->footer("Examples:\n  mxr cost\n  mxr cost --json\n");

  // call and run fill this same record, so add_bench_options registers each bench option twice,
  // once under each command.
  BenchOptions bench;
  std::string routine;
  std::vector<std::string> args;
  auto* call = app.add_subcommand("call", "call a routine on the bench and print what it did");
  call->add_option("routine", routine, "the routine's name (see mxr list)")->required();
  // The parser sets no count or type for these words; call_routine receives them as text, to be
  // matched with the routine's parameters.
  call->add_option("args", args, "one host value per parameter");
  add_bench_options(call, bench, out);
  call->footer(std::string(kValueSyntaxHelp) + "\n" + device_help() +
               "\nExamples:\n"
               "  mxr call powerof2 10\n"
               "  mxr call floatconv -.5\n"
               "  mxr call combsort [3,-1,2] 3\n"
               "  mxr call rtcsetDS z:18 s:12:34:56 s:01/02/2023\n"
               "  mxr call readADC 23 0 --volt 23=1.65 --log\n"
               "  mxr call Ellipse 160 120 2000 2000 0xFF 0xFF00 --limit 1000000000\n"
               "  mxr call triangle 10 10 60 30 30 70 255 65280 --png t.png --background 0x202020\n"
               "  mxr call intconv @value.txt 0 --json\n\n" +
               kExitStatusHelp);

  std::string file;
  auto* run = app.add_subcommand("run", "run the calls of a file, one per line, on one bench");
  run->add_option("file", file, "the file of calls (- for standard input)")->required();
  add_bench_options(run, bench, out);
  // The doubled backslashes in the printf example make the help show \n as the user has to type
  // it, rather than break the line there.
  run->footer(
      "Each line is a call as mxr call takes it: the routine's name and its values. Blanks\n"
      "separate words, double quotes keep blanks in one (s:\"two words\"), and # starts a\n"
      "comment. Every line is checked before the first call runs; the calls share the chip,\n"
      "the host and the display, and a call that stops ends the run.\n\n" +
      std::string(kValueSyntaxHelp) + "\n" + device_help() +
      "\nExamples:\n"
      "  mxr run shapes.txt --png shapes.png\n"
      "  printf 'triangle 0 0 50 0 25 40 255 255\\nEllipse 100 100 30 20 -1 0xFF00\\n' | mxr run - --json\n\n" +
      std::string(kExitStatusHelp));

  auto* disasm = app.add_subcommand("disasm", "list a routine's instructions with the slots and registers they reach");
  std::string disasm_routine;
  disasm->add_option("routine", disasm_routine, "the routine's name")->required();
  disasm->add_flag("--json", out.json, "print the listing as JSON");
  disasm->footer("Examples:\n  mxr disasm readADC\n  mxr disasm npins --json\n");

  // show is the one command that prints a result without a --json flag, and its handler gets the
  // routine's name alone, not the package folder.
  auto* show = app.add_subcommand("show", "print a routine's reference: what it does, its parameters, "
                                          "its result and an example call");
  std::string show_routine_name;
  show->add_option("routine", show_routine_name, "the routine's name")->required();
  show->footer("Example:\n  mxr show readADC\n");

  auto* help = app.add_subcommand("help", "print the help of mxr or of a command");
  std::string help_command;
  help->add_option("command", help_command, "the command");
  help->footer("Examples:\n  mxr help\n  mxr help call\n");

  std::vector<std::string> words(argv + 1, argv + argc);
  try {
    // Values such as -7 or -.5 look like options to the parser; behind a "--" they are taken as
    // plain words.
    words = values_behind_marker(app, words);
  } catch (const UnknownCommand& e) {
    // Here what() is used as the bare word the user typed; for MisplacedOption below it is the
    // whole message.
    std::fprintf(stderr, "mxr: unknown command '%s' (see mxr help)\n", e.what());
    return kExitBadInput;
  } catch (const MisplacedOption& e) {
    std::fprintf(stderr, "mxr: %s\n", e.what());
    return kExitBadInput;
  }
  std::reverse(words.begin(), words.end());  // the parser takes them last first
  try {
    app.parse(words);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so its handler has to stand first. app.exit prints the
    // help on std::cout; its return value is dropped in favour of mxr's own status.
    app.exit(e);
    return finished(kExitDone);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "mxr: %s (see mxr help)\n", without_marker(e.what()).c_str());
    return kExitBadInput;
  }
  // Copied only now because the parse may have replaced package_dir. call_routine and run_calls
  // get the folder through bench, the other package commands as an argument.
  bench.package_dir = package_dir;
  // Each of the two commands has its own --png bound to the same string, so the counts are added.
  // A count also tells an empty value that was given from an option left out, which the string
  // cannot.
  out.png_given = call->get_option("--png")->count() + run->get_option("--png")->count() > 0;
  bench.vcd_given = call->get_option("--vcd")->count() + run->get_option("--vcd")->count() > 0;

  // Tested before the case of no command: mxr --version names none and would otherwise print the
  // help and end with kExitBadInput. If a command was given as well, it does not run.
  if (version) {
    std::printf("mxr %s (package format %d, %s, %s)\n", MXR_CLI_VERSION, mxr::package::kFormat,
                std::string(mxr::package::kChip).c_str(), std::string(mxr::package::kAbi).c_str());
    return finished(kExitDone);
  }
  // Without a filter get_subcommands() returns just the commands found on the command line. A bare
  // mxr prints the same help as mxr help, but ends with kExitBadInput.
  if (*help || app.get_subcommands().empty()) {
    if (help_command.empty()) {
      // app.help() would pass on to the parsed subcommand and describe help itself, so the
      // formatter is called for app directly.
      std::printf("%s", app.get_formatter()->make_help(&app, "mxr", CLI::AppFormatMode::Normal).c_str());
      return finished(*help ? kExitDone : kExitBadInput);
    }
    // The filter that accepts everything makes this return all registered commands, not just the
    // parsed one.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == help_command) {
        std::printf("%s", sub->help("mxr").c_str());
        return finished(kExitDone);
      }
    std::fprintf(stderr, "mxr: unknown command '%s' (see mxr help)\n", help_command.c_str());
    return kExitBadInput;
  }
  // At most one of these handles tests true, and help has already returned, so status comes from a
  // single command.
  int status = kExitDone;
  if (*list) status = list_routines(package_dir, out);
  if (*cost) status = cost_table(package_dir, out);
  if (*call) status = call_routine(bench, routine, args, out);
  if (*run) status = run_calls(bench, file, out);
  if (*disasm) status = disassemble_routine(package_dir, disasm_routine, out);
  if (*show) status = show_routine(show_routine_name);
  return finished(status);
}
