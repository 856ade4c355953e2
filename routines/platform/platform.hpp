// Everything a routine unit includes: the calling contract, the host services and the
// chip's registers.
#pragma once

#include "abi.hpp"
#include "arith.hpp"
#include "contract/contract.hpp"
#include "device.hpp"
#include "host_services.hpp"
#include "host_values.hpp"
#include "option_s.hpp"
#include "registers.hpp"
