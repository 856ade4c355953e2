// Every family's prototypes. A new family adds its header here and its catalog.inc to
// catalog_entries.inc.
#pragma once

#include "routines/frame/frame.h"
#include "routines/graphics/graphics.h"
#include "routines/analog/analog.h"
#include "routines/clock/clock.h"
#include "routines/data/data.h"
#include "routines/display/display.h"
#include "routines/protocols/protocols.h"
