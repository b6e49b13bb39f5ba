# One helper for every unit-test executable, so all folders register tests the same way.
if(BUILD_TESTING)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Test programs list their tests when ctest runs, not as a build step: a
  # sanitized build, whose programs run whole and never through ctest, would
  # otherwise start every program once more only to list it.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# project_add_test(<name> SOURCES <files...> LIBS <targets...> [DEFINITIONS <defs...>])
function(project_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # In an optimised build the test code itself (every source under a tests/
  # folder) is compiled at -O1: it only drives and checks the code under
  # test, which keeps the release flags, and -O3 costs about a third more
  # compile time on these assertion-heavy files. Sources a test program
  # compiles from outside tests/ (a build's kernels) keep the release flags.
  foreach(source IN LISTS T_SOURCES)
    if(source MATCHES "(^|/)tests/" AND NOT source MATCHES "^\\$<")
      get_property(options SOURCE ${source} PROPERTY COMPILE_OPTIONS)
      if(NOT options MATCHES "-O1")
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1>)
      endif()
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
