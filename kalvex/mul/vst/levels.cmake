# The Vector Transform, version 2. Its framework (residues, prime sets, the
# table, parameters, converters) is portable and compiled once into
# kalvex_mul; the per-build transform passes and butterfly kernels join
# through vstv2/levels.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/vstv2/levels.cmake OPTIONAL)

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  file(GLOB vst_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*_test.cpp)
  if(vst_tests)
    # GMP is the oracle of the prime sets and the CRT constants.
    project_add_test(kalvex_vst_test
      SOURCES ${vst_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3 ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_sse3=1)
  endif()
endif()
