// A debugger on the shipped bytes: gdb-multiarch connects to `mxr call --gdb`, as a user's
// would, before the routine's first instruction, with the routine's symbols from the
// package's image. Every session is bounded in time: mxr and gdb each run under a timeout.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// mxr waiting for a debugger, and a client of its own speaking the remote protocol, for
// what batch gdb cannot do: stop a running call (the debugger's 0x03) and detach.
class RawSession {
 public:
  explicit RawSession(const std::string& args)
      : err_(testing::TempDir() + "gdb_raw_" + std::to_string(getpid()) + ".err") {
    const std::string command = "exec timeout 60 " MXR_CLI " " + args + " --gdb 0 >" + err_ + ".out 2>" + err_;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string text = file(err_);
      if (const size_t at = text.find("127.0.0.1:"); at != std::string::npos) port_ = std::stoi(text.substr(at + 10));
    }
    EXPECT_NE(port_, 0) << file(err_);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~RawSession() {
    close(socket_);
    if (pid_ != 0 && !ended_) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);  // timeout passes it on to mxr
    std::remove(err_.c_str());
    std::remove((err_ + ".out").c_str());
  }
  void send(const std::string& payload) {
    unsigned sum = 0;
    for (char c : payload) sum += static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    write_all("$" + payload + tail);
  }
  void write_all(const std::string& bytes) { ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  // The next packet's payload (acknowledgements skipped), or "" after 10 s.
  std::string receive() {
    std::string got;
    pollfd p{socket_, POLLIN, 0};
    while (poll(&p, 1, 10000) == 1) {
      char c;
      if (recv(socket_, &c, 1, 0) != 1) break;
      got += c;
      const size_t start = got.find('$'), hash = got.find('#', start == std::string::npos ? 0 : start);
      if (start != std::string::npos && hash != std::string::npos && got.size() >= hash + 3) {
        write_all("+");
        return got.substr(start + 1, hash - start - 1);
      }
    }
    return "";
  }
  // mxr's status and what it printed, once it has ended (within 30 s).
  std::pair<int, std::string> ended() {
    int status = -1;
    for (int i = 0; i < 600 && !ended_; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1, file(err_ + ".out") + file(err_)};
  }

 private:
  static std::string file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string err_;
  pid_t pid_ = 0;
  int port_ = 0;
  int socket_ = -1;
  bool ended_ = false;
};

TEST_F(Gdb, TheDebuggerStopsARunningCallAndKillsItOrDetaches) {
  {
    RawSession s("call Ellipse 100 100 2000 2000 0xFF 0xFF00 --limit 1000000000");
    s.send("?");
    EXPECT_EQ(s.receive(), "S05");  // before the first instruction
    s.send("c");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.write_all("\x03");
    EXPECT_EQ(s.receive(), "S02");  // SIGINT, while the call ran
    s.send("k");
    const auto [status, out] = s.ended();
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Ellipse: stopped by the debugger"), std::string::npos) << out;
  }
  {
    RawSession s("call powerof2 10");
    s.send("D");
    EXPECT_EQ(s.receive(), "OK");
    const auto [status, out] = s.ended();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("result: 1024 "), std::string::npos) << out;
  }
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
