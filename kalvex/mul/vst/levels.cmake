# The Vector Transform, version 2. Its framework (residues, prime sets, the
# table, parameters, converters) is portable and compiled once into
# kalvex_mul; the per-build transform passes and butterfly kernels join
# through v2/passes/levels.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/v2/passes/levels.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/v1/tests.cmake OPTIONAL)

# The version-1 framework's kernels of each build (its row in
# kalvex/levels.cmake): the aligned packers of the input converters.
foreach(level IN LISTS KALVEX_LEVELS)
  kalvex_level_folder(mul/vst/v1 ${level} folder)
  file(GLOB vst_v1_level_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kalvex/${folder}/*.cpp)
  set(vst_v1_level_sources_${level} ${vst_v1_level_sources})
  add_library(kalvex_vst_v1_${level} OBJECT ${vst_v1_level_sources})
  target_compile_options(kalvex_vst_v1_${level} PRIVATE ${KALVEX_FLAGS_${level}})
  target_link_libraries(kalvex_vst_v1_${level} PUBLIC kalvex_mul)
  kalvex_link_level_objects(kalvex_vst_v1_${level} ${level})
endforeach()

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # The version-1 framework's tests (all of v1/tests but the transform's own,
  # which v1/tests.cmake runs) and the version-2 framework's.
  file(GLOB vst_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/v1/tests/*_test.cpp)
  list(REMOVE_ITEM vst_tests ${vst_v1_transform_tests})
  # The aligned packers are kernels of the SSE4.1 and later builds: their
  # tests run in the SSE4.1 program.
  set(vst_packers_test ${CMAKE_CURRENT_LIST_DIR}/v1/tests/packers_test.cpp)
  list(REMOVE_ITEM vst_tests ${vst_packers_test})
  file(GLOB vst_v2_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/v2/tests/*_test.cpp)
  list(APPEND vst_tests ${vst_v2_tests})
  # The products, the stand-alone passes that carry each build's own
  # kernels, and the input converters' choice of 48-bit packer.
  set(vst_product_test ${CMAKE_CURRENT_LIST_DIR}/v2/tests/products_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/v2/tests/standalone_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/v1/tests/read_points_test.cpp)
  if(vst_tests)
    # GMP is the oracle of the prime sets, the CRT constants and the
    # products. The SSE3 and AVX2 programs share the rows up to 2^28 bits
    # (even and odd rows); the other builds' programs take the rows up to 2^22.
    project_add_test(kalvex_vst_test
      SOURCES ${vst_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3 ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_sse3=1 KALVEX_VST_TEST_LIMIT_BITS=268435456u KALVEX_VST_TEST_ROWS=0)
    set(vst_level_tests_sse41 ${vst_packers_test})
    foreach(level IN ITEMS sse41 avx)
      project_add_test(kalvex_vst_${level}_test
        SOURCES ${vst_product_test} ${vst_level_tests_${level}} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
        LIBS kalvex_level_${level} ${GMP_LIBRARY}
        DEFINITIONS KALVEX_LEVEL_${level}=1)
    endforeach()
    # The AVX2 program also checks that the table step adds the table only
    # past this build's own switch (a test of the constants layer, whose
    # table memory it reads).
    if(TARGET kalvex_constants)
      project_add_test(kalvex_vst_avx2_test
        SOURCES ${vst_product_test} ${PROJECT_SOURCE_DIR}/kalvex/constants/tests/avx2_table_step_test.cpp
                ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
        LIBS kalvex_constants kalvex_level_avx2 ${GMP_LIBRARY}
        DEFINITIONS KALVEX_LEVEL_avx2=1 KALVEX_VST_TEST_LIMIT_BITS=268435456u KALVEX_VST_TEST_ROWS=1)
    endif()
    # The XOP build's products on this processor: its transform passes as the
    # passes' own emulation program compiles them (v2/passes/levels.cmake),
    # and its version-1 kernels compiled the same way.
    if(TARGET kalvex_vstv2_xop_emulated)
      project_add_test(kalvex_vst_xop_emulation_test
        SOURCES ${vst_product_test} $<TARGET_OBJECTS:kalvex_vstv2_xop_emulated> ${vst_v1_level_sources_xop}
                ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
        LIBS kalvex_mul ${GMP_LIBRARY}
        DEFINITIONS KALVEX_LEVEL_xop=1)
      target_compile_options(kalvex_vst_xop_emulation_test PRIVATE
        -mavx -mfma -include ${PROJECT_SOURCE_DIR}/kalvex/testing/xop_emulation.h)
      target_include_directories(kalvex_vst_xop_emulation_test PRIVATE ${vstv2_dir}/xop)
    endif()
  endif()
endif()

# The sub-vector butterfly rates; built by name or with BUILD_BENCHMARKS,
# never run as a test.
if(BUILD_TESTING)
  add_executable(kalvex_vst_subvector_bench ${CMAKE_CURRENT_LIST_DIR}/v1/bench/subvector_bench.cpp)
  target_link_libraries(kalvex_vst_subvector_bench PRIVATE kalvex_floor)
endif()
