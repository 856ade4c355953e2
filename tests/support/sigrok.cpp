#include "sigrok.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mxr::test {

namespace {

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
  command += " 2>&1";
  SigrokRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "cannot start sigrok-cli"};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : test)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::temp_directory_path() / ("mxr-" + std::to_string(getpid())) / test;
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace mxr::test
