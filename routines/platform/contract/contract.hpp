// Every fact of the chip, of the host and of the buses wired to the chip that routines,
// the bench, the tools and the tests share, written once and free of any back-end: plain
// constexpr C++.
#pragma once

#include "dcs.hpp"
#include "devid.hpp"
#include "host.hpp"
#include "memory_map.hpp"
#include "pinout.hpp"
#include "registers.hpp"
#include "wiring.hpp"
