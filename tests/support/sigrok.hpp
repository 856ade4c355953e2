// sigrok-cli from tests: decoder cross-checks read the bench's VCD files with it. A test
// that needs it starts with MXR_NEED_SIGROK(), which skips the test with a clear message
// where sigrok-cli is absent (scripts/setup installs it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mxr::test {

bool sigrok_available();

struct SigrokRun {
  int status = 0;
  std::string out;  // standard output and error together
};
// Runs sigrok-cli with these arguments (no shell involved in their meaning).
SigrokRun run_sigrok(const std::vector<std::string>& args);

// A fresh file path in the test's temporary folder.
std::string temp_path(const std::string& name);

}  // namespace mxr::test

#define MXR_NEED_SIGROK()                                                                  \
  do {                                                                                     \
    if (!::mxr::test::sigrok_available())                                                  \
      GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it); skipped"; \
  } while (0)
