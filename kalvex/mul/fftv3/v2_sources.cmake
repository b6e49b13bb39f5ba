# Operand conversion kernels and the 128-bit build's recursion wrappers, added
# to the FFTv3 object libraries of levels.cmake, and the test program that runs
# the XOP build's code on a processor without FMA4 and XOP.
#
# Kernel widths: the one-group (64-bit integer) and two-group (128-bit) kernels
# go into both builds; the eight-group (256-bit) ones only into the AVX2 build,
# whose loaders and storers use them (kernels.h: has_eight_group_kernels).
set(fftv3_kernels_dir ${fftv3_dir}/kernels)
set(fftv3_kernels_both
  ${fftv3_kernels_dir}/unpack_x1.cpp ${fftv3_kernels_dir}/pack_x1.cpp
  ${fftv3_kernels_dir}/unpack_x2.cpp ${fftv3_kernels_dir}/pack_x2.cpp
  ${fftv3_kernels_dir}/field_masks.cpp ${fftv3_kernels_dir}/halfword_kernels.cpp)
set(fftv3_kernels_avx2 ${fftv3_kernels_dir}/unpack_x8.cpp ${fftv3_kernels_dir}/pack_x8.cpp)
set(fftv3_xop_sources ${fftv3_dir}/xop/recursion_wrappers.cpp)

target_sources(kalvex_fftv3_avx2 PRIVATE ${fftv3_kernels_both} ${fftv3_kernels_avx2})
target_sources(kalvex_fftv3_xop PRIVATE ${fftv3_kernels_both} ${fftv3_xop_sources})

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # The XOP build's sources (two-lane transforms, no eight-group kernels, the
  # recursion wrappers) compiled for this processor: -mavx -mfma in place of
  # -mavx -mxop -mfma4, with every FMA4/XOP intrinsic mapped onto an exact
  # stand-in by the force-included emulation header. The AVX2 flags are left
  # out on purpose, so that the build takes the XOP walks. Its products are
  # checked against GMP, as the AVX2 build's are, so the two builds agree.
  # The conversion tests run here too: the XOP build's walks (no eight-group
  # step) must give the same bytes.
  file(GLOB fftv3_xop_tests CONFIGURE_DEPENDS ${fftv3_dir}/xop/tests/*_test.cpp)
  set(fftv3_conversion_tests
    ${fftv3_dir}/tests/words_to_points_test.cpp ${fftv3_dir}/tests/points_to_words_test.cpp
    ${fftv3_dir}/tests/conversion_kernels_test.cpp)
  # The transforms on two-lane vector points against the same long-double
  # reference as the four-lane ones, and the boundary passes on two-lane
  # vectors against the same plain loops.
  set(fftv3_transform_tests
    ${fftv3_dir}/tests/radix_primitives_test.cpp ${fftv3_dir}/tests/forward_transform_test.cpp
    ${fftv3_dir}/tests/inverse_transform_test.cpp ${fftv3_dir}/tests/twiddle_tables_test.cpp
    ${fftv3_dir}/tests/boundary_passes_test.cpp)
  # The XOP build's code is compiled once, for this program and the XOP
  # block-product test (hnt/levels.cmake).
  add_library(kalvex_fftv3_xop_emulated OBJECT ${fftv3_sources} ${fftv3_kernels_both} ${fftv3_xop_sources})
  target_compile_options(kalvex_fftv3_xop_emulated PRIVATE
    -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
  target_compile_definitions(kalvex_fftv3_xop_emulated PRIVATE KALVEX_FFTV3_LANES=2)
  target_link_libraries(kalvex_fftv3_xop_emulated PUBLIC kalvex_mul)
  project_add_test(kalvex_fftv3_xop_emulation_test
    SOURCES ${fftv3_xop_tests} ${fftv3_conversion_tests} ${fftv3_transform_tests}
            $<TARGET_OBJECTS:kalvex_fftv3_xop_emulated> ${fftv3_test_level}
    LIBS kalvex_mul ${GMP_LIBRARY}
    DEFINITIONS KALVEX_LEVEL_xop=1 KALVEX_FFTV3_LANES=2)
  target_compile_options(kalvex_fftv3_xop_emulation_test PRIVATE
    -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
endif()
