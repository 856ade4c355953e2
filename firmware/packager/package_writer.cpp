#include "firmware/packager/package_writer.hpp"

#include <filesystem>
#include <stdexcept>

#include "routines/catalog.hpp"
#include "firmware/packager/elf_image.hpp"
#include "package/writer.hpp"

namespace fs = std::filesystem;

namespace mxr::firmware {

void write_package(const std::string& image_path, const std::string& out_dir) {
  const auto functions = read_functions(image_path);
  for (const auto& [name, f] : functions)
    if (name != "main" && catalog::find(name) == nullptr)
      throw std::runtime_error("the image has a function no routine declares: " + name);

  std::vector<package::RoutineCode> routines;
  for (const catalog::Routine& r : catalog::routines()) {
    auto it = functions.find(r.name);
    if (it == functions.end()) throw std::runtime_error("routine missing from the image: " + r.name);
    routines.push_back({r, it->second.bytes});
  }
  // copy_file creates no folders, so this has to come first.
  fs::create_directories(out_dir);
  fs::copy_file(image_path, fs::path(out_dir) / "routines.elf", fs::copy_options::overwrite_existing);
  package::write_routines(out_dir, routines);
}

}  // namespace mxr::firmware
