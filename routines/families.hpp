// Every family's prototypes. A new family adds its header here and its catalog.inc to
// catalog_entries.inc.
#pragma once

#include "frame/frame.h"
#include "graphics/graphics.h"
#include "analog/analog.h"
#include "clock/clock.h"
#include "data/data.h"
#include "display/display.h"
#include "protocols/protocols.h"
