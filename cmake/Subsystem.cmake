# One static library a subsystem folder: every .cpp below the folder, found anew
# whenever the build runs, so adding a source file needs no edit here.
function(tolvanex_library name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  # A program's main() stays out of the library.
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable a test source file. Window tests run on the
# offscreen platform with a private runtime folder.
function(tolvanex_tests prefix dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(t ${_tests})
    get_filename_component(_n ${t} NAME_WE)
    set(_exe ${prefix}_${_n})
    add_executable(${_exe} ${t})
    target_link_libraries(${_exe} PRIVATE testsupport ${ARGN})
    # The test's own folder, for the data files beside it.
    target_compile_definitions(${_exe} PRIVATE TOLVANEX_TEST_DIR="${dir}")
    gtest_discover_tests(${_exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${TOLVANEX_TEST_RUNTIME_DIR}"
                 TIMEOUT 300)
  endforeach()
endfunction()
