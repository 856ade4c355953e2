# One include root per floor. Host-side code names every header by its path from the
# source root (#include "bench/chip/spi.hpp"). Each floor's target publishes only its own
# folders: build/include/<target>/<path> is a link to the source folder or file, and
# that root is on the include path of the target and of whatever links it. A target
# that does not link a floor cannot include its headers.
get_filename_component(MXR_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# mxr_include_root(TARGET PATH...): TARGET publishes the folders or files PATH (relative
# to the source root).
function(mxr_include_root target)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(path IN LISTS ARGN)
    set(source "${MXR_SOURCE_ROOT}/${path}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "mxr_include_root(${target}): ${path} does not exist")
    endif()
    set(link "${root}/${path}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
