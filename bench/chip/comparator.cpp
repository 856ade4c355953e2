#include "comparator.hpp"

namespace mxr::bench {

Comparator::Comparator(SfrBus& bus, int number) {
  const uint32_t address = kCM1CON + kStride * static_cast<uint32_t>(number - 1);
  bus.add(plain_register("CM" + std::to_string(number) + "CON", address, cmcon_, kWritable));
}

}  // namespace mxr::bench
