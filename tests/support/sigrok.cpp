/*
 * Runs sigrok-cli through the shell with each argument quoted, and gives each test a folder of its
 * own for the files it hands over.
 */
#include "tests/support/sigrok.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/cli_run.hpp"

namespace mxr::test {

namespace {

// A single quote inside the argument closes the string, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

bool sigrok_available() {
  static const bool available = std::system("sigrok-cli --version >/dev/null 2>&1") == 0;
  return available;
}

SigrokRun run_sigrok(const std::vector<std::string>& args) {
  std::string command = "sigrok-cli";
  for (const auto& a : args) command += " " + quoted(a);
  const CliRun run = run_command(command);
  return {run.status, run.out};
}

std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Parameterised test names hold slashes, which would nest folders: Engines/Sspi.X/native becomes
  // Engines_Sspi.X_native.
  for (char& c : test)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::temp_directory_path() / ("mxr-" + std::to_string(getpid())) / test;
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace mxr::test
