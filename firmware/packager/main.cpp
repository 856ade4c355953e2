// mxr-package: writes the package from the linked firmware image.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "firmware/packager/package_writer.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Writes the routine package from the firmware image"};
  std::string elf, out;
  app.add_option("--elf", elf, "the linked firmware image")->required();
  app.add_option("--out", out, "the package folder")->required();
  // On bad options or --help this macro returns from main with the parser's exit code, so
  // write_package runs only when both paths were given.
  CLI11_PARSE(app, argc, argv);
  try {
    mxr::firmware::write_package(elf, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr-package: %s\n", e.what());
    return 1;
  }
  return 0;
}
