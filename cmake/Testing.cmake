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

# Source files per compiler run in the batched (unity) targets, 0 for a whole
# target in one. A build with 0 shows at once every name that two files of one
# target both keep to themselves. Each run parses GoogleTest, the standard
# headers and ours once: 16 files a run took the sanitized build about a sixth
# less compile time than 8, while the largest programs still compile in a few
# runs side by side.
set(UNITY_BATCH_SIZE 16 CACHE STRING "Source files compiled together in one unit")
# The same for test programs' own files, which hold far less code each than
# the headers they all start with (GoogleTest's, the test support's, the
# program's); with 16, a program of 17 to 29 test files paid a whole second
# parse for its last few. At 32 every test program but the end-to-end one
# compiles in one run, and that one in two.
set(TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Test files compiled together in one unit")

# project_add_test(<name> SOURCES <files...> LIBS <targets...> [DEFINITIONS <defs...>])
function(project_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Test files compile in batches, one compiler run per batch: a test file is
  # mostly GoogleTest and our headers, parsed once per batch instead of once
  # per file, which halves the test programs' compile time. Helpers that a
  # test file keeps to itself (anonymous namespace, static) must therefore
  # carry names of their own within the program.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TEST_UNITY_BATCH_SIZE})
  # In an optimised build the test code itself is compiled at -Og: it only
  # drives and checks the code under test, and on these assertion-heavy files
  # -O3 costs about a third more compile time and -O1 a fifth more, while the
  # kalvex tests took the same CPU time with their code at -Og as at -O1.
  # (Not -O0: the XOP tests' instruction emulation needs the intrinsics as an
  # optimising build declares them.) The sources a test program compiles from
  # outside a tests/ folder (a build's kernels) keep the optimisation they
  # ship with; their own option also keeps them out of the test files'
  # batches.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  foreach(source IN LISTS T_SOURCES)
    if(NOT source MATCHES "(^|/)tests/" AND NOT source MATCHES "^\\$<")
      set_property(SOURCE ${source} TARGET_DIRECTORY ${name} APPEND PROPERTY COMPILE_OPTIONS
        $<$<CONFIG:Release>:-O3>$<$<CONFIG:RelWithDebInfo>:-O2>$<$<CONFIG:MinSizeRel>:-Os>)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  # ctest starts every test through the wrapper (GoogleTest's discovery and
  # add_test both honour the emulator), so that no test reaches the machine's
  # own /dev/shm or /run.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/private_mounts.sh")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
