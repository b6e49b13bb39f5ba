# The FFTv2 transform kernels of each build that multiplies with them (the
# builds whose row in kalvex/levels.cmake names a folder of mul/fft), compiled
# with that build's instruction-set flags. A kernel set brings everything that
# depends on its point layout: the twiddle builders, the entry points of
# fft/drivers.h and its size tables. sse3/ is the reference two-lane set; the
# four-lane set of avx/ shares only its scalar carry wrap.
kalvex_module_levels(mul/fft fftv2_levels)
file(GLOB fftv2_reference_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fft/sse3/*.cpp)
foreach(level IN LISTS fftv2_levels)
  kalvex_level_folder(mul/fft ${level} folder)
  file(GLOB fftv2_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kalvex/${folder}/*.cpp)
  if(NOT folder STREQUAL "mul/fft/sse3")
    list(APPEND fftv2_sources ${CMAKE_CURRENT_SOURCE_DIR}/fft/sse3/wrap_carry.cpp)
  endif()
  set(fftv2_target kalvex_fftv2_${level})
  add_library(${fftv2_target} OBJECT ${fftv2_sources})
  target_compile_options(${fftv2_target} PRIVATE ${KALVEX_FLAGS_${level}})
  target_include_directories(${fftv2_target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${fftv2_target} PUBLIC kalvex_mul)
  kalvex_link_level_objects(${fftv2_target} ${level})
endforeach()

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # Tests answer as the SSE3 build, whose kernels every processor that runs
  # them can execute; GMP's products are their oracle.
  foreach(group IN ITEMS transforms framework)
    if(group STREQUAL "transforms")
      file(GLOB fftv2_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fft/tests/transform_*_test.cpp)
    else()
      file(GLOB fftv2_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fft/tests/*_test.cpp)
      list(FILTER fftv2_tests EXCLUDE REGEX "/transform_[^/]*_test\\.cpp$")
    endif()
    if(fftv2_tests)
      project_add_test(kalvex_fftv2_${group}_test
        SOURCES ${fftv2_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
        LIBS kalvex_level_sse3 ${GMP_LIBRARY}
        DEFINITIONS KALVEX_LEVEL_sse3=1)
    endif()
  endforeach()
endif()

# The four-lane set answers as the AVX build, in a program of its own: its
# entry points and tables carry the same names as the two-lane set's. It runs
# the shared product tests against GMP and the four-lane kernel tests; the
# two-lane set joins it under another namespace, as a second opinion on the
# integer points. Needs a processor with AVX, as the AVX build does.
if(BUILD_TESTING AND TARGET kalvex_fftv2_avx)
  file(GLOB fftv2_avx_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fft/avx/tests/*_test.cpp)
  add_library(kalvex_fftv2_two_lane_renamed OBJECT ${fftv2_reference_sources}
              ${CMAKE_CURRENT_SOURCE_DIR}/fft/fft_parameters.cpp)
  target_compile_options(kalvex_fftv2_two_lane_renamed PRIVATE ${KALVEX_FLAGS_sse3})
  target_compile_definitions(kalvex_fftv2_two_lane_renamed PRIVATE km_FFTv2=km_FFTv2_two_lane)
  target_link_libraries(kalvex_fftv2_two_lane_renamed PUBLIC kalvex_mul)
  project_add_test(kalvex_fftv2_avx_test
    SOURCES ${fftv2_avx_tests} ${CMAKE_CURRENT_SOURCE_DIR}/fft/tests/fft_products_test.cpp
            ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
            $<TARGET_OBJECTS:kalvex_fftv2_two_lane_renamed>
    LIBS kalvex_level_avx ${GMP_LIBRARY}
    DEFINITIONS KALVEX_LEVEL_avx=1)
  target_compile_options(kalvex_fftv2_avx_test PRIVATE ${KALVEX_FLAGS_avx})
  # The symbol check reads the AVX and SSE3 executables.
  target_compile_definitions(kalvex_fftv2_avx_test PRIVATE
    KALVEX_TEST_AVX_EXECUTABLE="${KALVEX_BIN_DIR}/${KALVEX_NAME_avx}"
    KALVEX_TEST_SSE3_EXECUTABLE="${KALVEX_BIN_DIR}/${KALVEX_NAME_sse3}")
  add_dependencies(kalvex_fftv2_avx_test kalvex_avx kalvex_sse3)
endif()

# One benchmark of the vector kernels: the four-lane set's products beside the
# two-lane set's and GMP's, the vector conversion kernels and packers beside
# the scalar ones (the AVX level carries the SSE4.1 conversion kernels), and
# Pi by the AVX and SSE3 executables; built by name or with BUILD_BENCHMARKS,
# never run as a test.
if(BUILD_TESTING AND TARGET kalvex_fftv2_two_lane_renamed)
  add_executable(kalvex_vector_bench ${CMAKE_CURRENT_SOURCE_DIR}/fft/avx/bench/vector_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/fft/avx/bench/four_lane_bench.cpp
                 ${PROJECT_SOURCE_DIR}/kalvex/bench/pi_builds_bench.cpp
                 ${PROJECT_SOURCE_DIR}/kalvex/digits/sse41/bench/conversion_bench.cpp
                 ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
                 $<TARGET_OBJECTS:kalvex_fftv2_two_lane_renamed>)
  target_compile_definitions(kalvex_vector_bench PRIVATE KALVEX_LEVEL_avx=1 KALVEX_BIN_DIR="${KALVEX_BIN_DIR}")
  target_link_libraries(kalvex_vector_bench PRIVATE kalvex_level_avx kalvex_mul kalvex_floor ${GMP_LIBRARY})
  add_dependencies(kalvex_vector_bench kalvex_avx kalvex_sse3)
endif()
