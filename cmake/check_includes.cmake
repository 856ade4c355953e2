# Fails when a host-side source names a header other than by its path from the source
# root (see include_root.cmake): a name that is no file from the root, one that climbs
# with "..", or one that a file beside the includer would shadow. Chip-side code keeps
# its own includes: the routine units and the platform layer (routines/<family>/,
# routines/platform/), the test machine code and the checker's cases, the image entry.
#   cmake -DSOURCE_ROOT=<root> -P check_includes.cmake
if(NOT SOURCE_ROOT)
  get_filename_component(SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/bench/*" "${SOURCE_ROOT}/package/*" "${SOURCE_ROOT}/routines/*"
  "${SOURCE_ROOT}/tools/*" "${SOURCE_ROOT}/tests/*" "${SOURCE_ROOT}/firmware/*"
  "${SOURCE_ROOT}/bindings/*")
list(FILTER sources INCLUDE REGEX "\\.(cpp|hpp|h|inc|cc|c)$")
list(FILTER sources EXCLUDE REGEX
  "^(routines/platform/|tests/emulated/code/|tests/checker/cases/|firmware/image/)")
# In a family's folder only the description is host-side; routines/description/ is all
# host-side.
set(host_side "")
foreach(source IN LISTS sources)
  if(source MATCHES "^routines/([^/]+)/(.*)$" AND NOT CMAKE_MATCH_1 STREQUAL "description"
     AND NOT CMAKE_MATCH_2 MATCHES "^description")
    continue()
  endif()
  list(APPEND host_side "${source}")
endforeach()
set(sources ${host_side})

set(faults "")
foreach(source IN LISTS sources)
  get_filename_component(here "${SOURCE_ROOT}/${source}" DIRECTORY)
  file(STRINGS "${SOURCE_ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
    if(name MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults "${source}: \"${name}\" climbs with ..")
    elseif(NOT EXISTS "${SOURCE_ROOT}/${name}" OR IS_DIRECTORY "${SOURCE_ROOT}/${name}")
      list(APPEND faults "${source}: \"${name}\" is not a path from the source root")
    elseif(EXISTS "${here}/${name}")
      list(APPEND faults "${source}: \"${name}\" is shadowed by a file beside it")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that do not name their file by its path from the source root:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} host-side sources name their headers by their paths from the source root")
