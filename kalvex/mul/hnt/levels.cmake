# The block products of each build (hnt/<folder>/): the builds that run the
# FFTv2 kernels multiply ring elements with them; the FFTv3 builds keep
# Karatsuba block products until FFTv3 block products exist.
set(hnt_block_folder_sse3 sse3)
set(hnt_block_folder_sse41 sse3)
set(hnt_block_folder_avx sse3)
set(hnt_block_folder_avx2 avx2)
set(hnt_block_folder_xop avx2)
foreach(level IN LISTS KALVEX_LEVELS)
  file(GLOB hnt_level_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/hnt/${hnt_block_folder_${level}}/*.cpp)
  set(hnt_target kalvex_hnt_${level})
  add_library(${hnt_target} OBJECT ${hnt_level_sources})
  target_compile_options(${hnt_target} PRIVATE ${KALVEX_FLAGS_${level}})
  target_include_directories(${hnt_target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${hnt_target} PUBLIC kalvex_mul)
  # Object files: the HNT code in kalvex_mul that calls them comes later on
  # the link line than an archive would be scanned.
  target_link_libraries(kalvex_level_${level} INTERFACE $<TARGET_OBJECTS:${hnt_target}>)
  add_dependencies(kalvex_level_${level} ${hnt_target})
endforeach()

if(BUILD_TESTING)
  find_library(GMP_LIBRARY gmp REQUIRED)
  # The tests answer as the SSE3 build (FFT block products); the Karatsuba
  # block mode is reached through its own descriptor. GMP is the oracle.
  file(GLOB hnt_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/hnt/tests/*_test.cpp)
  if(hnt_tests)
    project_add_test(kalvex_hnt_test
      SOURCES ${hnt_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3 ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_sse3=1)
  endif()
endif()

# Product timings beside GMP's; built with the rest, never run as a test.
if(BUILD_TESTING)
  add_executable(kalvex_hnt_bench ${CMAKE_CURRENT_SOURCE_DIR}/hnt/bench/hnt_bench.cpp
                 ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp)
  target_compile_definitions(kalvex_hnt_bench PRIVATE KALVEX_LEVEL_sse3=1)
  target_link_libraries(kalvex_hnt_bench PRIVATE kalvex_level_sse3 ${GMP_LIBRARY} Threads::Threads)
endif()
