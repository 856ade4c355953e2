#include "tools/mxr/commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "bench/devices/camera.hpp"
#include "bench/devices/led_chain.hpp"
#include "routines/description/description.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tools/mxr/disasm.hpp"
#include "bench/host/png_file.hpp"
#include "tools/mxr/names.hpp"
#include "tools/mxr/reference.hpp"
#include "tools/mxr/report.hpp"
#include "bench/pictures/device_pictures.hpp"

namespace mxr::cli {

// The numbers are typed out here, not taken from the kExit constants, so the two must be changed
// together. The extern declaration in the header is what gives this const pointer external
// linkage.
const char* const kExitStatusHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  a call stopped on the bench (a fault, a fence breach, the instruction limit);\n"
    "     for cost, a representative call stopped\n"
    "  2  bad input: an unknown command, routine or engine, a wrong argument count, an\n"
    "     unparsable value or option, an unreadable file, a package that is not valid\n"
    "  3  standard output or an output file could not be written\n";

namespace {

using nlohmann::json;

int bad_input(std::string message) {
  // One line, whatever a quoted value held.
  for (size_t at; (at = message.find_first_of("\r\n")) != std::string::npos;)
    message.replace(at, 1, message[at] == '\n' ? "\\n" : "\\r");
  std::fprintf(stderr, "mxr: %s\n", message.c_str());
  return kExitBadInput;
}

// Takes its argument by value because it adds the "format" key before printing.
void print_json(json j) {
  j["format"] = kJsonFormat;
  std::printf("%s\n", j.dump(2).c_str());
}

// The package, or nothing after saying why it cannot be used.
std::optional<package::RoutinePackage> open_package(const std::string& dir) {
  try {
    return package::RoutinePackage::load(dir);
  } catch (const std::exception& e) {
    bad_input(e.what());
    return std::nullopt;
  }
}

// Why a file cannot be written at the path an option names, found out without touching
// an existing file.
std::optional<std::string> unwritable(const std::string& option, const std::string& file) {
  if (file.empty()) return option + " needs a file name";
  const std::filesystem::path path(file);
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "cannot write " + file + ": a folder";
    if (access(file.c_str(), W_OK) != 0) return "cannot write " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
  if (access(dir.c_str(), W_OK) != 0) return "cannot write " + file + ": " + std::strerror(errno);
  return std::nullopt;
}

// Why the files asked for (the image, the trace, the timing diagram) cannot be written,
// found out before any call runs; no two may share a file. A write that fails later (a
// full disk) fails the command with status 3.
std::optional<std::string> unwritable_outputs(const BenchOptions& options, const Output& out) {
  std::vector<std::pair<std::string, std::string>> files;  // option, file
  if (out.png_given) files.emplace_back("--png", out.png);
  if (options.vcd_given) files.emplace_back("--vcd", options.vcd);
  if (!options.timing_diagram.empty()) files.emplace_back("--timing-diagram", options.timing_diagram);
  for (const auto& [option, file] : files)
    if (auto why = unwritable(option, file)) return why;
  auto where = [](const std::string& p) {
    std::error_code e;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e);
  };
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j)
      if (where(files[i].second) == where(files[j].second))
        return files[i].first + " and " + files[j].first + " name the same file, " + files[i].second +
               ": give each its own";
  return std::nullopt;
}

// The trace of the calls, written however they ended; false after saying why it could not be.
bool save_trace(Session& s, const Output& out) {
  try {
    if (auto line = s.write_trace()) {
      // With JSON the reports have already gone to standard output, and an extra text line there
      // would make it unparsable.
      if (out.json)
        std::fprintf(stderr, "mxr: %s\n", line->c_str());
      else
        std::printf("%s\n", line->c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr: %s\n", e.what());
    return false;
  }
  return true;
}

// The timing diagram of the calls, drawn however they ended: kExitDone, or the status
// after saying why it could not be (a window past the trace is bad input).
int save_timing_diagram(Session& s, const Output& out) {
  try {
    if (auto line = s.write_timing_diagram()) std::fprintf(out.json ? stderr : stdout, "%s%s\n", out.json ? "mxr: " : "", line->c_str());
  } catch (const std::invalid_argument& e) {
    return bad_input("--timing-window '" + s.options().timing_window + "': " + e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr: %s\n", e.what());
    return kExitOutputFailed;
  }
  return kExitDone;
}

// What --png draws of a device, when no display controller's panel is attached: an LED
// chain's latched colours, or the frame ReadCamera captured beside the camera's own.
std::optional<pictures::Picture> device_picture(const Session& s, const CallReport* report) {
  if (s.image_is_panel()) return std::nullopt;
  for (const bench::Device* d : s.devices())
    if (const bench::LedChain* chain = d->led_chain()) return pictures::draw_led_strip(*chain);
  if (report == nullptr || report->routine != "ReadCamera" || report->args.empty()) return std::nullopt;
  for (const bench::Device* d : s.devices()) {
    const bench::Camera* camera = d->camera();
    if (camera == nullptr || !camera->format()) continue;
    // the area as the call left it: its changed value, or the value it was given
    const std::string text = report->changed.empty() ? argument_text(report->args[0], package::Kind::Bytes) : report->changed[0].text;
    std::vector<uint8_t> area = parse_value(text, package::Kind::Bytes).bytes;
    const int64_t stored = report->result ? static_cast<int64_t>(*report->result) : 0;
    if (stored >= 0 && static_cast<size_t>(stored) < area.size()) area.resize(static_cast<size_t>(stored));
    return pictures::draw_camera_capture(*camera, pictures::camera_order(area));
  }
  return std::nullopt;
}

int save_png(Session& s, const Output& out, const CallReport* last = nullptr) {
  if (!out.png_given) return kExitDone;
  try {
    if (const auto picture = device_picture(s, last))
      pictures::write_picture(*picture, out.png);
    else
      bench::write_png(s.image(), out.png);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr: %s\n", e.what());
    return kExitOutputFailed;
  }
  return kExitDone;
}

// Splits a line of a run file into words: blanks separate them, double quotes keep blanks
// (with \" and \\ inside), and a word starting with # begins a comment.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // in_word is kept apart from word.empty() so that "" yields an empty word instead of vanishing.
  // Quoted and bare parts that touch form one word: ab"c d" gives abc d. For the same reason a #
  // in the middle of a word, as in a#b, is an ordinary character.
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        word += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '#' && !in_word) {
      break;
    } else {
      in_word = true;
      if (c == '"')
        quoted = true;
      else
        word += c;
    }
  }
  if (quoted) throw UsageError("a quote is not closed");
  // The last word has no blank after it to end it, so it is added here.
  if (in_word) words.push_back(word);
  return words;
}

// A word as a run file's line takes it back: quoted when it holds a blank, a quote or a
// backslash, starts a comment or is empty.
std::string line_word(const std::string& word) {
  const bool plain = !word.empty() && word[0] != '#' &&
                     std::none_of(word.begin(), word.end(), [](char c) {
                       return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\\';
                     });
  if (plain) return word;
  std::string q = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string call_text(const std::string& routine, const std::vector<std::string>& args) {
  std::string text = routine;
  for (const auto& a : args) text += " " + line_word(a);
  return text;
}

// The lines of a run file that hold calls, read one at a time.
class CallLines {
 public:
  explicit CallLines(std::istream& in) : in_(in) {}
  // The next call's words, or nothing at the end of the file. Throws UsageError for a line
  // that cannot be split into words.
  std::optional<std::vector<std::string>> next() {
    std::string text;
    while (std::getline(in_, text)) {
      ++number_;
      auto words = words_of(text);
      if (!words.empty()) return words;
    }
    return std::nullopt;
  }
  // The number of the line read last, from 1.
  size_t number() const { return number_; }

 private:
  std::istream& in_;
  size_t number_ = 0;
};

// A run's reports as one JSON document, {"calls": [...], "format": 1}, printed as
// print_json prints a document but a report at a time, so that none is kept.
class JsonCalls {
 public:
  void add(const json& report) {
    std::printf("%s", added_++ == 0 ? "{\n  \"calls\": [\n" : ",\n");
    const std::string text = report.dump(2);
    for (size_t from = 0; from < text.size();) {
      const size_t end = std::min(text.find('\n', from), text.size());
      std::printf("    %.*s%s", static_cast<int>(end - from), text.data() + from, end < text.size() ? "\n" : "");
      from = end + 1;
    }
  }
  void close() {
    if (added_ == 0)
      print_json({{"calls", json::array()}});
    else
      std::printf("\n  ],\n  \"format\": %d\n}\n", kJsonFormat);
  }

 private:
  size_t added_ = 0;
};

}  // namespace

int list_routines(const std::string& package_dir, const Output& out) {
  const auto package = open_package(package_dir);
  if (!package) return kExitBadInput;
  if (out.json) {
    json routines = json::array();
    for (const auto& r : package->routines()) {
      json params = json::array();
      for (const auto& p : r.params) params.push_back({{"name", p.name}, {"kind", package::kind_name(p.kind)}});
      routines.push_back({{"name", r.name},
                          {"bytes", r.size},
                          {"result", r.result_signed ? "signed" : "unsigned"},
                          {"params", params}});
    }
    print_json({{"package", package->dir()}, {"routines", routines}});
    return kExitDone;
  }
  std::printf("%-18s %6s  %-8s %s\n", "routine", "bytes", "result", "parameters");
  for (const auto& r : package->routines()) {
    std::string params;
    for (const auto& p : r.params)
      params += (params.empty() ? "" : ", ") + p.name + " " + std::string(package::kind_name(p.kind));
    std::printf("%-18s %6u  %-8s %s\n", r.name.c_str(), r.size, r.result_signed ? "signed" : "unsigned",
                params.empty() ? "-" : params.c_str());
  }
  std::printf("%zu routines in %s\n", package->routines().size(), package->dir().c_str());
  return kExitDone;
}

int call_routine(const BenchOptions& options, const std::string& routine,
                 const std::vector<std::string>& args, const Output& out) {
  try {
    Session s(options);
    const Session::Call call = s.prepare(routine, args);
    if (auto why = unwritable_outputs(options, out)) return bad_input(*why);
    const CallReport report = s.run(call);
    if (out.json)
      print_json(report_json(report));
    else
      print_report(report);
    const bool traced = save_trace(s, out);  // what the pins did, up to a stop too
    const int drawn = save_timing_diagram(s, out);
    if (report.fault) {
      if (out.json) std::fprintf(stderr, "mxr: the call stopped: %s\n", fault_line(report).c_str());
      return kExitStopped;  // the image stays as it was: the call did not finish
    }
    if (drawn != kExitDone) return drawn;
    const int png = save_png(s, out, &report);
    return traced ? png : kExitOutputFailed;
  } catch (const UsageError& e) {
    return bad_input(e.what());
  }
}

int run_calls(const BenchOptions& options, const std::string& file, const Output& out) {
  if (file != "-" && std::filesystem::is_directory(file)) return bad_input("cannot read " + file + ": a folder");
  // The file is read twice, a line at a time: once to check every line, once to run them.
  // Standard input cannot be read again, so its text is kept for the second reading.
  std::string input;
  if (file == "-") input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  auto open = [&]() -> std::unique_ptr<std::istream> {
    if (file == "-") return std::make_unique<std::istringstream>(input);
    auto f = std::make_unique<std::ifstream>(file);
    if (!*f) return nullptr;
    return f;
  };
  auto checked = open();
  if (!checked) return bad_input("cannot read " + file + ": " + std::strerror(errno));
  try {
    Session s(options);
    // Every line is checked before the first call runs; only the last call's line number
    // is kept, to say whether lines follow a call that stops.
    size_t last_call = 0;
    {
      CallLines lines(*checked);
      try {
        while (const auto words = lines.next()) {
          s.prepare((*words)[0], {words->begin() + 1, words->end()});
          last_call = lines.number();
        }
      } catch (const UsageError& e) {
        return bad_input(file + ":" + std::to_string(lines.number()) + ": " + e.what());
      }
      checked.reset();
    }
    if (auto why = unwritable_outputs(options, out)) return bad_input(*why);

    const auto in = open();
    if (!in) return bad_input("cannot read " + file + ": " + std::strerror(errno));
    CallLines lines(*in);
    JsonCalls reports;
    int status = kExitDone;
    CallReport last;  // for the picture of what its device captured
    for (bool first = true;; first = false) {
      Session::Call call;
      CallReport report;
      try {
        const auto words = lines.next();
        if (!words) break;
        call = s.prepare((*words)[0], {words->begin() + 1, words->end()});
        report = s.run(call);
      } catch (const UsageError& e) {
        status = bad_input(file + ":" + std::to_string(lines.number()) + ": " + e.what());
        break;
      }
      if (out.json) {
        json j = report_json(report);
        j["line"] = lines.number();
        reports.add(j);
      } else {
        std::printf("%s== %s:%zu: %s\n", first ? "" : "\n", file.c_str(), lines.number(),
                    call_text(call.routine->name, call.args).c_str());
        print_report(report);
      }
      if (report.fault) {
        if (out.json) std::fprintf(stderr, "mxr: the call stopped: %s\n", fault_line(report).c_str());
        if (lines.number() != last_call)
          std::fprintf(stderr, "mxr: %s:%zu: the call stopped; the lines after it did not run\n",
                       file.c_str(), lines.number());
        status = kExitStopped;
        break;
      }
      last = std::move(report);
    }
    if (out.json) reports.close();
    const bool traced = save_trace(s, out);
    const int drawn = save_timing_diagram(s, out);
    if (status != kExitDone) return status;
    if (drawn != kExitDone) return drawn;
    const int png = save_png(s, out, last.routine.empty() ? nullptr : &last);
    return traced ? png : kExitOutputFailed;
  } catch (const UsageError& e) {
    return bad_input(e.what());
  }
}

int cost_table(const std::string& package_dir, const Output& out) {
  const auto package = open_package(package_dir);
  if (!package) return kExitBadInput;
  // A damaged routine file makes the package unusable, as it does for call.
  for (const auto& r : package->routines()) {
    try {
      package->code(r);
    } catch (const std::exception& e) {
      return bad_input(e.what());
    }
  }
  int status = kExitDone;
  json rows = json::array();
  if (!out.json) std::printf("%-18s %6s %12s %8s  %s\n", "routine", "bytes", "instructions", "cycles", "call");
  for (const auto& packaged : package->routines()) {
    const describe::Description* d = describe::find(packaged.name);
    if (d == nullptr || packaged.params.size() != d->example.args.size()) {
      if (out.json)
        rows.push_back({{"name", packaged.name}, {"bytes", packaged.size}, {"call", nullptr}});
      else
        std::printf("%-18s %6u %12s %8s  %s\n", packaged.name.c_str(), packaged.size, "-", "-", "-");
      continue;
    }
    // The representative call, with the chip and settings its description gives it.
    BenchOptions options;
    options.package_dir = package_dir;
    options.pin44 = d->needs.port_c;
    options.volts = d->example.volts;
    options.host_options = d->example.options;
    options.devices = d->example.devices;
    const std::string call = describe::example_command(*d).substr(std::string_view("call ").size());
    CallReport report;
    try {
      Session s(options);
      report = s.run(s.prepare(packaged.name, d->example.args));
    } catch (const UsageError& e) {
      return bad_input(e.what());
    }
    if (report.fault) {
      std::fprintf(stderr, "mxr: %s: the call stopped: %s\n", call.c_str(), fault_line(report).c_str());
      status = kExitStopped;
    }
    if (out.json) {
      rows.push_back({{"name", packaged.name},
                      {"bytes", packaged.size},
                      {"call", call},
                      {"instructions", report.instructions},
                      {"cycles", report.cycles},
                      {"stopped", report.fault ? json(fault_line(report)) : json(nullptr)}});
    } else if (report.fault) {
      std::printf("%-18s %6u %12s %8s  %s\n", packaged.name.c_str(), packaged.size, "stopped", "-", call.c_str());
    } else {
      std::printf("%-18s %6u %12" PRIu64 " %8" PRIu64 "  %s\n", packaged.name.c_str(), packaged.size,
                  report.instructions, report.cycles, call.c_str());
    }
  }
  if (out.json) print_json({{"package", package->dir()}, {"routines", rows}});
  return status;
}

int disassemble_routine(const std::string& package_dir, const std::string& name, const Output& out) {
  const auto package = open_package(package_dir);
  if (!package) return kExitBadInput;
  const package::Routine* r = package->find(name);
  if (r == nullptr) return bad_input("unknown routine '" + name + "'" + routine_suggestion(name) + " (see mxr list)");
  std::vector<uint8_t> code;
  try {
    code = package->code(*r);
  } catch (const std::exception& e) {
    return bad_input(e.what());
  }
  bench::Bench b;  // the names of the host's slots and the chip's registers
  const auto listing = disassemble(code, [&b](uint32_t a) { return address_name(b, a); });
  std::set<std::string> slots, registers;
  for (const Instruction& i : listing) {
    if (i.note.empty()) continue;
    if (i.note.rfind("calls ", 0) == 0) continue;  // its slot was read before
    (i.note.rfind("slot ", 0) == 0 ? slots : registers).insert(i.note);
  }
  if (out.json) {
    json lines = json::array();
    for (const Instruction& i : listing) {
      char word[12];
      std::snprintf(word, sizeof word, "%08x", i.word);
      lines.push_back({{"offset", i.offset}, {"word", word}, {"text", i.text},
                       {"note", i.note.empty() ? json(nullptr) : json(i.note)}});
    }
    print_json({{"routine", r->name}, {"bytes", r->size}, {"entry", r->entry}, {"instructions", lines},
                {"slots", slots}, {"registers", registers}});
    return kExitDone;
  }
  std::printf("%s: %u bytes, entry at offset 0x%X, from %s\n", r->name.c_str(), r->size, r->entry,
              package->dir().c_str());
  for (const Instruction& i : listing) {
    std::string line = i.text;
    if (!i.note.empty()) line.resize(std::max<size_t>(line.size(), 34), ' '), line += "; " + i.note;
    std::printf("  %04x:  %08x  %s\n", i.offset, i.word, line.c_str());
  }
  std::string calls, regs;
  for (const auto& s : slots) calls += (calls.empty() ? "" : ", ") + s;
  for (const auto& s : registers) regs += (regs.empty() ? "" : ", ") + s;
  std::printf("host slots: %s\n", calls.empty() ? "none" : calls.c_str());
  std::printf("registers: %s\n", regs.empty() ? "none" : regs.c_str());
  return kExitDone;
}

std::string device_help() {
  std::string help = "Devices (--device KIND:ARGS, repeatable):\n";
  // Built from the bench's own table of kinds, so a kind added there appears in the help without a
  // change here.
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

int show_routine(const std::string& routine) {
  const auto section = reference_section(routine);
  if (!section)
    return bad_input("no routine '" + routine + "' in the routine reference" + routine_suggestion(routine) +
                     " (see mxr list)");
  std::printf("%s", section->c_str());
  return kExitDone;
}

}  // namespace mxr::cli
