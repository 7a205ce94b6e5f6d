# Run by ctest before any test (CTEST_CUSTOM_PRE_TEST, written by
# tests/CMakeLists.txt): fails, and with it the whole ctest run, when the
# build folder is older than its source, so no test runs on binaries built
# from another source than the one checked out. A dry run of the build tool
# has nothing to do exactly when the build is current.
#   cmake -DBUILD_DIR=... -DBUILD_TOOL=... -P build_is_current.cmake
execute_process(COMMAND ${BUILD_TOOL} -C ${BUILD_DIR} -n
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "ninja: no work to do")
  string(REGEX MATCHALL "\n\\[[^\n]+" steps "\n${out}")
  list(LENGTH steps count)
  if(count GREATER 5)
    list(SUBLIST steps 0 5 steps)
  endif()
  string(REPLACE "\n" "\n  " steps "${steps}")
  string(REPLACE ";" "" steps "${steps}")
  message(FATAL_ERROR "${BUILD_DIR} is older than its source, so no test was run. "
                      "Build it first (cmake --build --preset release, or --preset asan). "
                      "The first of its ${count} steps:${steps}\n${err}")
endif()
