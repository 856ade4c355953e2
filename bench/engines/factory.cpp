#include "factory.hpp"

#include "native.hpp"

namespace mxr::bench {

std::unique_ptr<Engine> make_engine(const std::string& name) {
  if (name == "native") return std::make_unique<NativeEngine>();
  return nullptr;
}

std::vector<std::string> engine_names() { return {"native"}; }

}  // namespace mxr::bench
