// Runs the checker over objects cross-compiled from cases/ at build time.
// Each case lists every violation it must produce; anything missing or
// extra fails the test.
#include "firmware/checker/checker.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mxr::checker::check_object;
using mxr::checker::describe;
using mxr::checker::Violation;

// Joins the build-time case directory, a name without extension and ".o". Existence is not
// checked, and a later test relies on that to get a path to a missing file.
std::string case_path(const std::string& name) {
  return std::string(MXR_CASES_DIR) + "/" + name + ".o";
}

// Wildcard for Expected::offset. It takes the largest 32-bit value because 0 is a real offset that
// many entries below check for.
constexpr uint32_t kAnyOffset = UINT32_MAX;

// One pattern for a violation. An empty routine is compared literally, not as a wildcard: it
// stands for a violation reported for the whole object.
struct Expected {
  std::string routine;
  uint32_t offset;   // kAnyOffset where the compiler decides the layout
  std::string rule;  // substring of Violation::rule
};

// The object name is given without directory or extension. It also becomes the suffix of the
// test's name, so it may hold only letters, digits and underscores and must be unique in the
// table.
struct Case {
  std::string object;
  std::vector<Expected> expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.object; }

// The rule is a substring test, so the pattern's end matters: "absolute jump: jal" would also
// match a jalx, while "absolute jump: jal 0x40" does not match "jalx 0x40".
bool matches(const Violation& v, const Expected& e) {
  return v.routine == e.routine && (e.offset == kAnyOffset || v.offset == e.offset) &&
         v.rule.find(e.rule) != std::string::npos;
}

// Keeps the order of the violations and ends each with a newline. The command line test compares
// the program's output with this text byte for byte, so a change here affects more than failure
// messages.
std::string listing(const std::vector<Violation>& found) {
  std::string out;
  for (const Violation& v : found) out += describe(v) + "\n";
  return out;
}

// Branch targets are relative to the routine's start and count from the word after the branch. For
// branch_far at offset 0 that is 4 + 0x7fff * 4 = 0x20000; for branch_before the field 0xfffe
// means -2, so 4 - 8 = -4; for bal_out it is 4 + 0x100 * 4 = 0x404. Target 0x10 in a routine of
// size 0x10 is already outside. A change to the assembly in a case file must be followed here.
const std::vector<Case> kCases = {
    {"clean", {}},
    {"extern_ref",
     {{"read_extern", kAnyOffset, "relocation R_MIPS_HI16 against 'ext_value'"},
      {"read_extern", kAnyOffset, "relocation R_MIPS_LO16 against 'ext_value'"},
      {"call_extern", kAnyOffset, "relocation R_MIPS_26 against 'ext_function'"},
      {"call_extern", kAnyOffset, "absolute jump: jal"}}},
    {"lookup_table",
     {{"lut", 0, "data section '.rodata._ZZ3lutE5table' (40 bytes)"},
      {"lut", kAnyOffset, "relocation R_MIPS_HI16 against '.rodata._ZZ3lutE5table'"},
      {"lut", kAnyOffset, "relocation R_MIPS_LO16 against '.rodata._ZZ3lutE5table'"}}},
    {"string_literal",
     {{"greeting", 0, "data section '.rodata.greeting.str1.4'"},
      {"greeting", kAnyOffset, "relocation R_MIPS_HI16 against '"},
      {"greeting", kAnyOffset, "relocation R_MIPS_LO16 against '"}}},
    {"statics",
     {{"bump", 0, "data section '.bss._ZZ4bumpE1n' (4 bytes)"},
      {"bump", kAnyOffset, "relocation R_MIPS_HI16 against '.bss._ZZ4bumpE1n'"},
      {"bump", kAnyOffset, "relocation R_MIPS_LO16 against '.bss._ZZ4bumpE1n'"},
      {"bump_from_five", 0, "data section '.data._ZZ14bump_from_fiveE1n' (4 bytes)"},
      {"bump_from_five", kAnyOffset,
       "relocation R_MIPS_HI16 against '.data._ZZ14bump_from_fiveE1n'"},
      {"bump_from_five", kAnyOffset,
       "relocation R_MIPS_LO16 against '.data._ZZ14bump_from_fiveE1n'"},
      // A file-scope static names no routine, so it is reported for the object.
      {"", 0, "data section '.bss._ZL12file_counter' (4 bytes)"},
      {"count_calls", kAnyOffset, "relocation R_MIPS_HI16 against '.bss._ZL12file_counter'"},
      {"count_calls", kAnyOffset, "relocation R_MIPS_LO16 against '.bss._ZL12file_counter'"}}},
    {"libgcc_helper",
     {{"shift64", kAnyOffset, "relocation R_MIPS_26 against '__ashldi3'"},
      {"shift64", kAnyOffset, "absolute jump: jal"},
      {"div64", kAnyOffset, "relocation R_MIPS_26 against '__udivdi3'"},
      {"div64", kAnyOffset, "absolute jump: jal"}}},
    {"absolute_jumps",
     {{"uses_j", 0, "absolute jump: j 0x40"},
      {"uses_jal", kAnyOffset, "absolute jump: jal 0x40"},
      {"uses_jalx", kAnyOffset, "absolute jump: jalx 0x40"}}},
    {"gp_access",
     {{"load_via_gp", kAnyOffset, "$gp access: lw"},
      {"store_via_gp", kAnyOffset, "$gp access: sw"},
      {"copy_gp", kAnyOffset, "$gp access: move"},
      {"set_gp", kAnyOffset, "$gp access: move $gp"}}},
    {"traps",
     {{"uses_teq", 0, "trap instruction: teq"},
      {"uses_teq", 0, "routine too short to return"},  // __builtin_trap never returns
      {"uses_tgei", 0, "trap instruction: tgei"},
      // In section .text.renamed: the function symbol names the routine.
      {"uses_break", 0, "forbidden instruction: break"},
      {"uses_syscall", 0, "forbidden instruction: syscall"},
      {"uses_eret", 0, "forbidden instruction: eret"}}},
    {"branch_out",
     {{"branch_far", 0, "branch to 0x20000 outside the routine (size 0x10)"},
      {"branch_before", 0, "branch to -0x4 outside the routine"},
      {"branch_to_end", 0, "branch to 0x10 outside the routine (size 0x10)"},
      {"bal_out", 0, "call to 0x404 outside the routine"}}},
    {"undecodable",
     {{"bad_word", 4, "undecodable instruction 0xffffffff"},
      {"bad_word", 8, "trap instruction: teq"},
      {"ragged_end", 8, "undecodable instruction: 2 trailing bytes"}}},
    {"endings",
     {{"delay_slot_outside", 8, "branch in the last word"},
      {"falls_through", 4, "runs past its end"}}},
    {"stray_code",
     {{"", 0, "code outside a .text.<routine> section: '.text'"},
      {"", 0, "code outside a .text.<routine> section: '.fastcode'"}}},
};

// Holds no state; it exists so that TEST_P and the instantiation below can refer to the same
// parameterized suite.
class CheckerCase : public testing::TestWithParam<Case> {};

// Compares in both directions: first that each expected entry has a matching violation, then that
// each violation is covered by an entry. Entries are patterns, so their order in the table does
// not matter.
TEST_P(CheckerCase, ReportsExactlyTheExpectedViolations) {
  const Case& c = GetParam();
  const std::string path = case_path(c.object);
  const std::vector<Violation> found = check_object(path);

  for (const Expected& e : c.expected)
    EXPECT_TRUE(
        std::any_of(found.begin(), found.end(), [&](const Violation& v) { return matches(v, e); }))
        << "missing: " << e.routine << " @" << e.offset << " " << e.rule << "\nfound:\n"
        << listing(found);
  // For "clean" the expected list is empty, any_of over it is false, and so a single violation
  // fails the case.
  for (const Violation& v : found) {
    // The object field must be the path exactly as it was passed in, not a shortened name.
    EXPECT_EQ(v.object, path);
    EXPECT_TRUE(std::any_of(c.expected.begin(), c.expected.end(),
                            [&](const Expected& e) { return matches(v, e); }))
        << "unexpected: " << describe(v);
  }
}

INSTANTIATE_TEST_SUITE_P(Objects, CheckerCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Names the tests after their objects instead of by index, so a filter
                           // such as one ending in /traps keeps working when the table is
                           // reordered.
                           return info.param.object;
                         });

// A relocation is reported at the instruction it patches, so the R_MIPS_26 of
// a call and the jal it belongs to share an offset.
TEST(Checker, RelocationOffsetIsTheOffsetOfThePatchedInstruction) {
  const std::vector<Violation> found = check_object(case_path("extern_ref"));
  // Gives the offset of the first call_extern violation whose rule starts with the text. The throw
  // for a missing one keeps the end iterator from being dereferenced and fails the test with a
  // message.
  const auto find = [&](const std::string& rule) {
    const auto it = std::find_if(found.begin(), found.end(), [&](const Violation& v) {
      return v.routine == "call_extern" && v.rule.starts_with(rule);
    });
    if (it == found.end()) throw std::runtime_error("no violation starting with " + rule);
    return it->offset;
  };
  const uint32_t jal = find("absolute jump: jal");
  EXPECT_NE(jal, 0u);  // after the prologue, so not trivially equal
  EXPECT_EQ(find("relocation R_MIPS_26"), jal);
}

// The stream is a temporary, so it is flushed and closed at the semicolon and the file is complete
// before the path is handed out. Binary mode keeps object bytes unchanged.
std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A file that cannot be opened yields an empty string rather than an error, so callers have to
// check the size if they depend on the content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Checker, RejectsFilesThatAreNotRoutineObjects) {
  const std::string clean = read_file(case_path("clean"));
  // Guards the truncation below: unless the object is longer than 256 bytes, the cut would leave
  // it whole. It also catches a clean.o that could not be read.
  ASSERT_GT(clean.size(), 256u);
  const std::string inputs[] = {
      case_path("does_not_exist"), write_file("mxr_text.o", "this is not an object file\n"),
      write_file("mxr_truncated.o", clean.substr(0, 256)),
      "/proc/self/exe",  // an ELF file, but an executable for the host
  };
  for (const std::string& path : inputs) {
    try {
      // Reaching the next line means the file was accepted. An exception of another type is not
      // caught here and fails the test through googletest, without trying the remaining inputs.
      check_object(path);
      ADD_FAILURE() << "accepted " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(path + ": ")) << e.what();
    }
  }
}

// The two forms: a named routine leads with name and hex offset and puts the object in parentheses
// at the end, while an empty routine leads with the object and drops the offset.
TEST(Checker, DescribeNamesRoutineOffsetAndObject) {
  EXPECT_EQ(describe({"t.o", "npins", 0x1c, "relocation R_MIPS_HI16 against 'table'"}),
            "npins+0x1c: relocation R_MIPS_HI16 against 'table' (in t.o)");
  EXPECT_EQ(describe({"t.o", "", 0, "data section '.rodata.str1.4' (6 bytes)"}),
            "t.o: data section '.rodata.str1.4' (6 bytes)");
}

// ---------------------------------------------------------------------------
// Command line.

struct CliResult {
  // The exit code, or -1 if the program did not exit normally, for example when a signal ended it.
  int status;
  std::string output;  // stdout and stderr together
};

// Runs the checker through the shell. Arguments are put in single quotes, so spaces are kept, but
// an argument must not itself contain a single quote.
CliResult run_cli(const std::vector<std::string>& args) {
  std::string command = MXR_CHECK_EXE;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buf[4096];
  // Reads until end of file before pclose. Closing the pipe earlier would lose output and could
  // end the program with SIGPIPE, which would change the status.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Cli, CleanObjectsExitZeroSilently) {
  const CliResult r = run_cli({case_path("clean"), case_path("clean")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
}

TEST(Cli, PrintsOneDescribedLinePerViolationAndExitsOne) {
  // The clean object comes first and must leave no trace in the output; the other two must be
  // reported in the order given on the command line.
  const CliResult r = run_cli({case_path("clean"), case_path("traps"), case_path("branch_out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, listing(check_object(case_path("traps"))) +
                          listing(check_object(case_path("branch_out"))));
}

TEST(Cli, UsageAndReadErrorsExitTwoWithOneLine) {
  // In the last case the first object has violations, yet just one line may appear: the read error
  // replaces the report instead of following it.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--help"},
      {case_path("does_not_exist")},
      {case_path("traps"), case_path("does_not_exist")},
  };
  for (const auto& args : cases) {
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

}  // namespace
