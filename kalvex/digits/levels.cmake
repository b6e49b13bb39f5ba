# The word/digit conversion kernels of each build (its row in kalvex/levels.cmake),
# linked as object files into that build only (kalvex_level_<level>). A
# folder is compiled once, with the flags of the level it is named by, and
# every build whose row names it links the same objects.
foreach(level IN LISTS KALVEX_LEVELS)
  kalvex_level_folder(digits ${level} path)
  get_filename_component(folder ${path} NAME)
  if(NOT TARGET kalvex_digit_kernels_${folder})
    file(GLOB digits_kernel_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kalvex/${path}/*.cpp)
    add_library(kalvex_digit_kernels_${folder} OBJECT ${digits_kernel_sources})
    target_compile_options(kalvex_digit_kernels_${folder} PRIVATE ${KALVEX_FLAGS_${folder}})
    target_include_directories(kalvex_digit_kernels_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  set(kalvex_digit_kernels_folder_${level} ${folder})
  kalvex_link_level_objects(kalvex_digit_kernels_${folder} ${level})
endforeach()

if(BUILD_TESTING)
  # The vector kernels against the scalar ones and the C library's formatting;
  # the digit-file writer and reader tests run again on the vector kernels, so
  # that every caller of the aligned digits-to-words store is exercised.
  project_add_test(kalvex_digit_kernels_sse41_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sse41/tests/vector_digit_kernels_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/compressed_writer_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/compressed_reader_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/digit_output_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sse41/tests/vector_digits_gmp_test.cpp
            ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
    LIBS kalvex_digits kalvex_level_sse41 ${MPFR_LIBRARY} ${GMP_LIBRARY}
    DEFINITIONS KALVEX_LEVEL_sse41=1)
  # GMP's digits of the same numbers, on the link line of each later build
  # too: the program links only where that build carries the vector set.
  foreach(level IN ITEMS avx avx2)
    project_add_test(kalvex_digit_kernels_${level}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/sse41/tests/vector_digits_gmp_test.cpp
              ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_${level} ${GMP_LIBRARY}
      DEFINITIONS KALVEX_LEVEL_${level}=1)
  endforeach()
  # The XOP build's own level cannot run on every processor; its conversion
  # kernels use no XOP or FMA4 instruction, so its program runs the very
  # objects that build links, alone.
  project_add_test(kalvex_digit_kernels_xop_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sse41/tests/vector_digits_gmp_test.cpp
            $<TARGET_OBJECTS:kalvex_digit_kernels_${kalvex_digit_kernels_folder_xop}>
    LIBS ${GMP_LIBRARY})
  target_include_directories(kalvex_digit_kernels_xop_test PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# The conversion kernels' and 48-bit packers' benchmark (sse41/bench/) is one
# table of kalvex_vector_bench (kalvex/mul/fft/levels.cmake).
