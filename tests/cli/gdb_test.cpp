// A debugger on the shipped bytes: gdb-multiarch connects to `mxr call --gdb`, as a user's
// would, before the routine's first instruction, with the routine's symbols from the
// package's image. Every session is bounded in time: mxr and gdb each run under a timeout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/cli_run.hpp"

namespace {

using mxr::test::CliRun;

struct Session {
  std::string gdb;  // what gdb printed
  std::string mxr;  // mxr's report and messages, then "status N"
};

// Runs `mxr ARGS --gdb 0` and, once it says where it waits, gdb with the commands in
// batch mode on the package's image.
Session debug(const std::string& args, const std::vector<std::string>& commands) {
  const std::string log = testing::TempDir() + "gdb_test_" + std::to_string(getpid());
  std::string gdb = "timeout 60 gdb-multiarch -batch -nx " MXR_PACKAGE_ELF
                    " -ex 'set architecture mips:isa32r2' -ex \"target remote $where\"";
  for (const auto& c : commands) gdb += " -ex '" + c + "'";
  const std::string script =
      "timeout 60 " MXR_CLI " " + args + " --gdb 0 >" + log + ".out 2>" + log + ".err & mxr=$!\n"
      "for i in $(seq 200); do grep -q '127.0.0.1:' " + log + ".err && break; sleep 0.05; done\n"
      "where=$(grep -o '127.0.0.1:[0-9]*' " + log + ".err | head -1)\n" +
      gdb + " >" + log + ".gdb 2>&1\n"
      "wait $mxr; echo \"status $?\" >>" + log + ".out\n"
      "cat " + log + ".gdb; echo '=== mxr'; cat " + log + ".out " + log + ".err; rm -f " + log + ".*\n";
  const CliRun r = mxr::test::run_command("bash -c \"$(cat <<'SCRIPT'\n" + script + "SCRIPT\n)\"");
  const size_t split = r.out.find("=== mxr");
  if (split == std::string::npos) return {r.out, ""};
  return {r.out.substr(0, split), r.out.substr(split)};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Gdb : public testing::Test {
 protected:
  void SetUp() override {
    if (mxr::test::run_command("gdb-multiarch --version").status != 0)
      GTEST_SKIP() << "gdb-multiarch is not installed (scripts/setup installs it); skipped";
  }
};

// Stops at the first instruction with the symbols in place, steps, breaks at an offset,
// reads a register and a host value, changes a register, and the call ends with the
// result that change makes.
TEST_F(Gdb, StepsBreaksReadsAndChangesACallThenLetsItReturn) {
  const Session s = debug("call powerof2 10", {
      "info symbol $pc", "x/2wx $a0", "stepi", "p/x $pc - powerof2",
      "break *(powerof2 + 0x10)", "continue", "p $a0", "set var $a0 = 11", "continue"});
  EXPECT_TRUE(has(s.gdb, "powerof2 in section .text")) << s.gdb << s.mxr;
  EXPECT_TRUE(has(s.gdb, ":\t0x0000000a\t0x00000000")) << s.gdb;  // the host integer 10
  EXPECT_TRUE(has(s.gdb, "= 0x4\n")) << s.gdb;                    // one instruction on
  EXPECT_TRUE(has(s.gdb, "Breakpoint 1, ")) << s.gdb;
  EXPECT_TRUE(has(s.gdb, "= 10\n")) << s.gdb;  // a0 after the routine's load of its argument
  EXPECT_TRUE(has(s.gdb, "powerof2 returned 2048")) << s.gdb;
  EXPECT_TRUE(has(s.gdb, "exited normally")) << s.gdb;
  EXPECT_TRUE(has(s.mxr, "result: 2048 ")) << s.mxr;
  EXPECT_TRUE(has(s.mxr, "status 0")) << s.mxr;
}

// A stopped call reaches the debugger as a signal, with the bench's report on its console,
// and the debugger can look at the processor where it stopped.
TEST_F(Gdb, AStoppedCallIsASignalWithTheReport) {
  Session s = debug("call rtcsetDS z:18 s:12:34:56 s:01/02/23", {"continue", "x/i $pc", "p/x $badvaddr", "continue"});
  EXPECT_TRUE(has(s.gdb, "read outside fence at address 0xA0000141")) << s.gdb << s.mxr;
  EXPECT_TRUE(has(s.gdb, "Program received signal SIGSEGV")) << s.gdb;
  EXPECT_TRUE(has(s.gdb, "<rtcsetDS+160>:\tlbu\tv0,9(a2)")) << s.gdb;
  EXPECT_TRUE(has(s.gdb, "= 0xa0000141")) << s.gdb;
  EXPECT_TRUE(has(s.mxr, "status 1")) << s.mxr;

  s = debug("call Ellipse 100 100 20 12 255 65280 --limit 1000", {"continue", "continue"});
  EXPECT_TRUE(has(s.gdb, "Program received signal SIGXCPU")) << s.gdb << s.mxr;
  EXPECT_TRUE(has(s.gdb, "instruction limit 1000 reached")) << s.gdb;
  EXPECT_TRUE(has(s.mxr, "status 1")) << s.mxr;
}

// The native engine has no instructions to stop at; a port is a number up to 65535.
TEST_F(Gdb, TheNativeEngineAndABadPortAreRefused) {
  const CliRun native = mxr::test::run_command(MXR_CLI " call npins --gdb 0 --engine native");
  EXPECT_EQ(native.status, 2) << native.out;
  EXPECT_TRUE(has(native.out, "mxr: --gdb debugs the package's machine code")) << native.out;
  const CliRun port = mxr::test::run_command(MXR_CLI " call npins --gdb 70000");
  EXPECT_EQ(port.status, 2) << port.out;
}

}  // namespace
