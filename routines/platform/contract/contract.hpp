// Every fact of the chip and of the host that routines, the bench, the tools and the
// tests share, written once and free of any back-end: plain constexpr C++.
#pragma once

#include "devid.hpp"
#include "host.hpp"
#include "memory_map.hpp"
#include "pinout.hpp"
#include "registers.hpp"
