# The FFTv3 module, compiled once per build that multiplies with it (its row
# in kalvex/levels.cmake: AVX2 with four-lane 256-bit vectors, XOP with
# two-lane 128-bit vectors), each object library linked into that build only.
#
# Variables for kalvex/mul/fftv3/v2_sources.cmake (included below, after the
# object libraries exist; it adds its files with target_sources and defines
# its own test programs):
#   fftv3_dir            this folder
#   fftv3_sources        fftv3/*.cpp: the code shared by both builds
#   fftv3_test_level     the AVX2 build's test-program source that answers
#                        which build it is
# Targets: kalvex_fftv3_avx2, kalvex_fftv3_xop (OBJECT), kalvex_fftv3_avx2_test.
# Every fftv3/tests/*_test.cpp runs in kalvex_fftv3_avx2_test; a program of the
# XOP emulation names its own sources.
set(fftv3_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB fftv3_sources CONFIGURE_DEPENDS ${fftv3_dir}/*.cpp)
if(NOT fftv3_sources)
  return()
endif()
set(fftv3_test_level ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp)
set(fftv3_lanes_avx2 4)
set(fftv3_lanes_xop 2)

kalvex_module_levels(mul/fftv3 fftv3_levels)
foreach(level IN LISTS fftv3_levels)
  set(target kalvex_fftv3_${level})
  add_library(${target} OBJECT ${fftv3_sources})
  # -ffp-contract=off (from kalvex/) stays: every fused multiply-add of the
  # transforms is written out, and the compiler must not fuse the others, or
  # the two builds would round differently.
  target_compile_options(${target} PRIVATE ${KALVEX_FLAGS_${level}})
  target_compile_definitions(${target} PUBLIC KALVEX_FFTV3_LANES=${fftv3_lanes_${level}})
  target_link_libraries(${target} PUBLIC kalvex_mul)
  kalvex_link_level_objects(${target} ${level})
endforeach()

include(${fftv3_dir}/v2_sources.cmake OPTIONAL)

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # This processor runs the AVX2 build: its products are checked against GMP.
  file(GLOB fftv3_tests CONFIGURE_DEPENDS ${fftv3_dir}/tests/*_test.cpp)
  project_add_test(kalvex_fftv3_avx2_test
    SOURCES ${fftv3_tests} ${fftv3_test_level}
    LIBS kalvex_level_avx2 ${GMP_LIBRARY}
    DEFINITIONS KALVEX_LEVEL_avx2=1 KALVEX_FFTV3_LANES=4)
  target_compile_options(kalvex_fftv3_avx2_test PRIVATE ${KALVEX_FLAGS_avx2})

  # Our product time beside GMP's across the FFT range; built by name or with
  # BUILD_BENCHMARKS, never run by CI.
  add_executable(kalvex_fftv3_bench ${fftv3_dir}/bench/fftv3_bench.cpp ${fftv3_test_level})
  target_compile_definitions(kalvex_fftv3_bench PRIVATE KALVEX_LEVEL_avx2=1 KALVEX_FFTV3_LANES=4)
  target_compile_options(kalvex_fftv3_bench PRIVATE ${KALVEX_FLAGS_avx2})
  target_link_libraries(kalvex_fftv3_bench PRIVATE kalvex_level_avx2 ${GMP_LIBRARY} Threads::Threads)
endif()
