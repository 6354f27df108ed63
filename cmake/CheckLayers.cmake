cmake_minimum_required(VERSION 3.25)
# Checks that every source file under src/ includes only headers of its own
# layer or the layers below it:
#   common < seeddb, link < app < one subsystem folder < shell.
# A subsystem folder never includes another subsystem's headers. The
# expander program uses only the shared layer and the seed database.
# Run as: cmake -DSRC=<src folder> -P CheckLayers.cmake
set(_lower_common common)
set(_lower_seeddb common seeddb)
set(_lower_link common link)
set(_lower_app common seeddb link app)
set(_lower_expander common seeddb expander)
set(_subsystems connection setup/points setup/schedules setup/alarms status history screens transfer)

function(_top path out)
  string(REGEX MATCH "^[^/]+" _t "${path}")
  if(_t STREQUAL "setup")
    string(REGEX MATCH "^setup/[^/]+" _t "${path}")
  endif()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(_bad "")
foreach(f ${_files})
  _top(${f} _from)
  if(DEFINED _lower_${_from})
    set(_allowed ${_lower_${_from}})
  elseif(_from IN_LIST _subsystems)
    set(_allowed ${_lower_app} ${_from})
  else()
    continue() # the shell may include any layer
  endif()
  file(STRINGS ${SRC}/${f} _lines REGEX "^#include \"")
  foreach(l ${_lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _inc "${l}")
    _top(${_inc} _to)
    if(NOT _to IN_LIST _allowed)
      string(APPEND _bad "  ${f} includes ${_inc}\n")
    endif()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes that go up or across the layers:\n${_bad}")
endif()
message(STATUS "Every include goes to the file's own layer or below.")
