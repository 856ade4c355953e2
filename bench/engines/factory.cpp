/*
 * Turns an engine name into a newly built engine that the caller owns.
 */
#include "bench/engines/factory.hpp"

#include "bench/engines/emulated.hpp"
#include "bench/engines/native.hpp"

namespace mxr::bench {

std::unique_ptr<Engine> make_engine(const std::string& name, const std::string& package_dir) {
  if (name == "native") return std::make_unique<NativeEngine>();
  if (name == "emulated") {
    // Seed, instruction limit and abi_stress keep their defaults: 1, 100,000,000 and off.
    EmulatedOptions options;
    options.package_dir = package_dir;
    return std::make_unique<EmulatedEngine>(options);
  }
  return nullptr;
}

// Kept by hand in step with the names make_engine compares.
std::vector<std::string> engine_names() { return {"emulated", "native"}; }

}  // namespace mxr::bench
