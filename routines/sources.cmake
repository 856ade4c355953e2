# The routine units of every family. A new family adds its sources here.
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
)
