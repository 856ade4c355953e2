#include "chip.hpp"

namespace mxr::bench {

Chip::Chip(Package package)
    : package_(package), memory_(sfr_), system_(sfr_, package) {}

}  // namespace mxr::bench
