# The VSTv2 transform passes and butterfly kernels, compiled once per build
# with that build's instruction-set flags and its own point vectors, each
# object library linked into that build only (kalvex_level_<level>).
#
# v2/passes/*.cpp is the code of every build: the arithmetic, sweeps, passes and
# kernels are written once over the vector operations of
# v2/passes/<level>/point_vector.h, which each build's object library finds
# through its own include path (and nothing else includes):
#   sse3   two lanes; rounding by adding and subtracting 1.5 * 2^52
#   sse41  two lanes; the rounding instruction
#   avx    four lanes in the sweeps across blocks, two in the block kernels
#   avx2   as avx, with the quotient estimate of a product fused (FMA3)
#   xop    two lanes, with the quotient estimate fused (FMA4)
# All builds give the same residues; the fused quotient estimate may change
# a partly reduced product by a multiple of the prime, never a packed
# (fully reduced) point or a product word.
# The passes rely on exact double rounding: -ffp-contract=off comes from the
# kalvex CMake for every file, and -ffast-math must never be added here.
#
# Targets: kalvex_vstv2_<level> (OBJECT); test programs kalvex_vstv2_<level>_test
# for the builds this processor runs, and kalvex_vstv2_xop_emulation_test;
# the benchmarks kalvex_vstv2_sse3_bench and kalvex_vstv2_avx2_bench.
if(TARGET kalvex_vstv2_sse3)
  return()
endif()
set(vstv2_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB vstv2_sources CONFIGURE_DEPENDS ${vstv2_dir}/*.cpp)
if(NOT vstv2_sources OR NOT TARGET kalvex_mul)
  return()
endif()

foreach(level IN LISTS KALVEX_LEVELS)
  set(target kalvex_vstv2_${level})
  kalvex_level_folder(mul/vst/v2/passes ${level} folder)
  add_library(${target} OBJECT ${vstv2_sources})
  target_compile_options(${target} PRIVATE ${KALVEX_FLAGS_${level}})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kalvex/${folder})
  target_link_libraries(${target} PUBLIC kalvex_mul)
  kalvex_link_level_objects(${target} ${level})
endforeach()

if(BUILD_TESTING)
  # Each test program links the passes and kernels of one build and compiles
  # its tests with that build's flags and point vectors, so that the tests
  # also see that build's point arithmetic; the oracle is exact integer
  # arithmetic written in the tests.
  file(GLOB vstv2_tests CONFIGURE_DEPENDS ${vstv2_dir}/tests/*_test.cpp)
  foreach(level IN ITEMS sse3 sse41 avx avx2)
    project_add_test(kalvex_vstv2_${level}_test
      SOURCES ${vstv2_tests} $<TARGET_OBJECTS:kalvex_vstv2_${level}>
      LIBS kalvex_mul
      DEFINITIONS KALVEX_VSTV2_TEST_LEVEL="${level}")
    target_compile_options(kalvex_vstv2_${level}_test PRIVATE ${KALVEX_FLAGS_${level}})
    target_include_directories(kalvex_vstv2_${level}_test PRIVATE ${vstv2_dir}/${level})
  endforeach()
  # The XOP build's code on this processor: -mavx -mfma in place of
  # -mavx -mxop -mfma4, every FMA4 intrinsic mapped onto an exact stand-in by
  # the force-included emulation header. Compiled once, for this program and
  # the XOP product test (vst/levels.cmake).
  add_library(kalvex_vstv2_xop_emulated OBJECT ${vstv2_sources})
  target_compile_options(kalvex_vstv2_xop_emulated PRIVATE
    -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
  target_include_directories(kalvex_vstv2_xop_emulated PRIVATE ${vstv2_dir}/xop)
  target_link_libraries(kalvex_vstv2_xop_emulated PUBLIC kalvex_mul)
  project_add_test(kalvex_vstv2_xop_emulation_test
    SOURCES ${vstv2_tests} $<TARGET_OBJECTS:kalvex_vstv2_xop_emulated>
    LIBS kalvex_mul
    DEFINITIONS KALVEX_VSTV2_TEST_LEVEL="xop")
  target_compile_options(kalvex_vstv2_xop_emulation_test PRIVATE
    -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
  target_include_directories(kalvex_vstv2_xop_emulation_test PRIVATE ${vstv2_dir}/xop)

  # Pass throughput of the two-lane and four-lane builds; built by name or
  # with BUILD_BENCHMARKS, never run as a test.
  foreach(level IN ITEMS sse3 avx2)
    add_executable(kalvex_vstv2_${level}_bench ${vstv2_dir}/bench/vstv2_passes_bench.cpp
                   $<TARGET_OBJECTS:kalvex_vstv2_${level}>)
    target_compile_options(kalvex_vstv2_${level}_bench PRIVATE ${KALVEX_FLAGS_${level}})
    target_compile_definitions(kalvex_vstv2_${level}_bench PRIVATE KALVEX_VSTV2_TEST_LEVEL="${level}")
    target_include_directories(kalvex_vstv2_${level}_bench PRIVATE ${vstv2_dir}/${level})
    target_link_libraries(kalvex_vstv2_${level}_bench PRIVATE kalvex_mul Threads::Threads)
  endforeach()
endif()
