# Fails when a host-side source names a header other than by its mxr/ path from the
# source root (see include_root.cmake), or climbs with "..". Chip-side code keeps its
# own includes: the routine units and the platform layer (routines/<family>/,
# routines/platform/), the test machine code and the checker's cases, the image entry.
#   cmake -DSOURCE_ROOT=<root> -P check_includes.cmake
if(NOT SOURCE_ROOT)
  get_filename_component(SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/bench/*" "${SOURCE_ROOT}/package/*" "${SOURCE_ROOT}/routines/*"
  "${SOURCE_ROOT}/tools/*" "${SOURCE_ROOT}/tests/*" "${SOURCE_ROOT}/firmware/*")
list(FILTER sources INCLUDE REGEX "\\.(cpp|hpp|h|inc|cc|c)$")
list(FILTER sources EXCLUDE REGEX
  "^(routines/[^/]+/|tests/emulated/code/|tests/checker/cases/|firmware/image/)")

set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
    if(NOT name MATCHES "^mxr/")
      list(APPEND faults "${source}: \"${name}\" is not named by its mxr/ path")
    elseif(name MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults "${source}: \"${name}\" climbs with ..")
    else()
      string(REGEX REPLACE "^mxr/" "" path "${name}")
      if(NOT EXISTS "${SOURCE_ROOT}/${path}")
        list(APPEND faults "${source}: \"${name}\" names no file of the source tree")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes outside the mxr/ rule:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} host-side sources name their headers by their mxr/ paths")
