#include "factory.hpp"

#include "emulated.hpp"
#include "native.hpp"

namespace mxr::bench {

std::unique_ptr<Engine> make_engine(const std::string& name) {
  if (name == "native") return std::make_unique<NativeEngine>();
  if (name == "emulated") return std::make_unique<EmulatedEngine>();
  return nullptr;
}

std::vector<std::string> engine_names() { return {"emulated", "native"}; }

}  // namespace mxr::bench
