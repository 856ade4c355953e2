// Every family's prototypes. A new family adds its header here and its catalog.inc to
// catalog_entries.inc.
#pragma once

#include "mxr/routines/frame/frame.h"
#include "mxr/routines/graphics/graphics.h"
#include "mxr/routines/analog/analog.h"
#include "mxr/routines/clock/clock.h"
#include "mxr/routines/data/data.h"
#include "mxr/routines/display/display.h"
#include "mxr/routines/protocols/protocols.h"
