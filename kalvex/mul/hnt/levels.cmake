# The block products of each build (its row in kalvex/levels.cmake): the
# builds that run the FFTv2 kernels multiply ring elements with them
# (hnt/sse3); the FFTv3 builds multiply ring elements with their FFTv3 module
# (hnt/avx2). Compiled with each build's own flags.
foreach(level IN LISTS KALVEX_LEVELS)
  kalvex_level_folder(mul/hnt ${level} folder)
  file(GLOB hnt_level_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kalvex/${folder}/*.cpp)
  set(hnt_level_sources_${level} ${hnt_level_sources})
  set(hnt_target kalvex_hnt_${level})
  add_library(${hnt_target} OBJECT ${hnt_level_sources})
  target_compile_options(${hnt_target} PRIVATE ${KALVEX_FLAGS_${level}})
  target_include_directories(${hnt_target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${hnt_target} PUBLIC kalvex_mul)
  kalvex_link_level_objects(${hnt_target} ${level})
endforeach()

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # The tests answer as the SSE3 build (FFT block products); the Karatsuba
  # block mode is reached through its own descriptor. GMP is the oracle.
  file(GLOB hnt_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/hnt/tests/*_test.cpp)
  # The swap numbers' products run in the big-number program, which sets up
  # their striped files (bignum/CMakeLists.txt).
  list(REMOVE_ITEM hnt_tests ${CMAKE_CURRENT_SOURCE_DIR}/hnt/tests/swap_float_test.cpp)
  # The swap-file pieces HNT shares with VST (mul/common) run with HNT's
  # tests, whose swap stages use them.
  file(GLOB mul_common_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/common/tests/*_test.cpp)
  list(APPEND hnt_tests ${mul_common_tests})
  if(hnt_tests)
    project_add_test(kalvex_hnt_test
      SOURCES ${hnt_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3 ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_sse3=1)
  endif()
  # The AVX build's block products run on the four-lane FFT set, with tables
  # of its own: the FFT block tests and the twiddle coverage of its rows.
  set(hnt_avx_tests ${hnt_tests})
  list(FILTER hnt_avx_tests INCLUDE REGEX "/(twiddle_table|block_product|product)_test\\.cpp$")
  if(hnt_avx_tests AND TARGET kalvex_fftv2_avx)
    project_add_test(kalvex_hnt_avx_test
      SOURCES ${hnt_avx_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_avx ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_avx=1)
    target_compile_options(kalvex_hnt_avx_test PRIVATE ${KALVEX_FLAGS_avx})
  endif()
  # The same products answered as the AVX2 build (FFTv3 block products), with
  # the tests of its own seam. The FFTv2 table test and the block-mode test
  # (whose first FFT ring, 32 words, has no exact FFTv3 shape and stays in
  # Karatsuba here) run in the SSE3 program only.
  set(hnt_avx2_tests ${hnt_tests})
  list(FILTER hnt_avx2_tests EXCLUDE REGEX "/(twiddle_table|block_product)_test\\.cpp$")
  file(GLOB hnt_avx2_seam_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/hnt/avx2/tests/*_test.cpp)
  if(hnt_avx2_tests AND TARGET kalvex_fftv3_avx2)
    project_add_test(kalvex_hnt_avx2_test
      SOURCES ${hnt_avx2_tests} ${hnt_avx2_seam_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_avx2 ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_avx2=1 KALVEX_FFTV3_LANES=4)
  endif()
  # The XOP build's block products on this processor: its FFTv3 sources as
  # the FFTv3 emulation program compiles them (fftv3/v2_sources.cmake), with
  # this seam and the product tests.
  if(TARGET kalvex_fftv3_xop_emulated)
    project_add_test(kalvex_hnt_xop_emulation_test
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hnt/tests/product_test.cpp
              ${hnt_avx2_seam_tests} ${hnt_level_sources_avx2}
              $<TARGET_OBJECTS:kalvex_fftv3_xop_emulated>
              ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_mul ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_xop=1 KALVEX_FFTV3_LANES=2)
    target_compile_options(kalvex_hnt_xop_emulation_test PRIVATE
      -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
  endif()
endif()

# Product timings beside GMP's; built by name or with BUILD_BENCHMARKS, never
# run as a test.
if(BUILD_TESTING)
  add_executable(kalvex_hnt_bench ${CMAKE_CURRENT_SOURCE_DIR}/hnt/bench/hnt_bench.cpp
                 ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp)
  target_compile_definitions(kalvex_hnt_bench PRIVATE KALVEX_LEVEL_sse3=1)
  target_link_libraries(kalvex_hnt_bench PRIVATE kalvex_level_sse3 ${GMP_LIBRARY} Threads::Threads)
  # The same products with the AVX2 build's block products: the build whose
  # threads the program's own benchmark measures.
  if(TARGET kalvex_fftv3_avx2)
    add_executable(kalvex_hnt_avx2_bench ${CMAKE_CURRENT_SOURCE_DIR}/hnt/bench/hnt_bench.cpp
                   ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp)
    target_compile_definitions(kalvex_hnt_avx2_bench PRIVATE KALVEX_LEVEL_avx2=1 KALVEX_FFTV3_LANES=4)
    target_link_libraries(kalvex_hnt_avx2_bench PRIVATE kalvex_level_avx2 ${GMP_LIBRARY} Threads::Threads)
  endif()
endif()
