#include "comparator.hpp"

namespace mxr::bench {

Comparator::Comparator(SfrBus& bus, int number) {
  const uint32_t address = sfr::cmcon(static_cast<unsigned>(number));
  bus.add(plain_register("CM" + std::to_string(number) + "CON", address, cmcon_, kWritable));
}

}  // namespace mxr::bench
