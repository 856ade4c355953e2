// mxr-check: verifies that routine objects are position independent and
// self-contained. Exit status: 0 clean, 1 violations found, 2 usage or
// read error.
#include <exception>
#include <iostream>
#include <string_view>

#include "firmware/checker/checker.hpp"

int main(int argc, char** argv) {
  using namespace mxr::checker;
  if (argc < 2 || std::string_view(argv[1]).starts_with('-')) {
    std::cerr << "usage: mxr-check OBJECT...\n";
    return 2;
  }

  // Read every object before printing anything, so an unreadable file gives
  // exactly one line of output.
  std::vector<Violation> found;
  for (int i = 1; i < argc; ++i) {
    try {
      const std::vector<Violation> v = check_object(argv[i]);
      found.insert(found.end(), v.begin(), v.end());
    } catch (const std::exception& e) {
      std::cerr << "mxr-check: " << e.what() << '\n';
      return 2;
    }
  }

  for (const Violation& v : found) std::cerr << describe(v) << '\n';
  return found.empty() ? 0 : 1;
}
