# The routine units of every family. A new family adds its sources here, and its
# description below.
set(MXR_ROUTINE_SOURCES
  frame/frame.cpp
  graphics/triangles.cpp
  graphics/ellipse.cpp
  graphics/bezier.cpp
  graphics/wide_line.cpp
  analog/adc.cpp
  analog/internal.cpp
  clock/clock.cpp
  data/integer_sorts.cpp
  data/string_sort.cpp
  data/screen_update.cpp
  data/clock_registers.cpp
  display/spi_display.cpp
  display/parallel_display.cpp
  display/camera.cpp
  protocols/nec.cpp
  protocols/ps2.cpp
  protocols/pulses.cpp
  protocols/dht11.cpp
  protocols/sspi.cpp
)

# Each family's host-side description of its routines (compiled for this computer only).
set(MXR_DESCRIPTION_SOURCES
  frame/description.cpp
  graphics/description.cpp
  analog/description.cpp
  clock/description.cpp
  data/description.cpp
  display/description.cpp
  protocols/description.cpp
)
