# The five builds and the one rule for their per-level code.
#
# Code that is the same at every level is compiled once (at the baseline, so
# that the start-up feature check can still run on an older processor); each
# executable adds its own level's kernels through kalvex_level_<level>. The
# table below says, for every module with per-level code, which of its
# folders each build compiles and why; a module's own CMake reads its row and
# keeps only its targets and tests. A folder named by a level holds code
# written for that level; where a row gives a folder to other builds too, its
# comment says why. "-": the build has none of the module's per-level code.
#
# Every per-level file relies on exact double rounding: -ffp-contract=off
# comes from kalvex/CMakeLists.txt for every file, and -ffast-math (or any
# flag that lets the compiler contract or reassociate) must never be added
# for a level.
set(KALVEX_LEVELS sse3 sse41 avx avx2 xop)
set(KALVEX_FLAGS_sse3  -msse3)
set(KALVEX_FLAGS_sse41 -msse4.1)
set(KALVEX_FLAGS_avx   -mavx)
set(KALVEX_FLAGS_avx2  -mavx2 -mfma)
set(KALVEX_FLAGS_xop   -mavx -mxop -mfma4)

# kalvex_level_row(<module> <folder of sse3> <sse41> <avx> <avx2> <xop>):
# one row of the table; the module is its folder below kalvex/, the folders
# are below the module ("." the module's own folder).
macro(kalvex_level_row module)
  set(kalvex_level_row_folders ${ARGN})
  list(LENGTH kalvex_level_row_folders kalvex_level_row_count)
  if(NOT kalvex_level_row_count EQUAL 5)
    message(FATAL_ERROR "kalvex/levels.cmake: the row of ${module} names ${kalvex_level_row_count} folders, not one for each of the five builds")
  endif()
  foreach(level folder IN ZIP_LISTS KALVEX_LEVELS kalvex_level_row_folders)
    set(KALVEX_FOLDER_${module}_${level} ${folder})
  endforeach()
endmacro()

#                              sse3   sse41  avx    avx2   xop
# The word/digit conversion kernels. The SSE3 build keeps the scalar kernels
# (also the tests' reference); the later builds share one set of vector
# kernels, compiled once with the SSE4.1 flags of the folder's name, so that
# every one of them carries the same code (it needs nothing beyond SSE4.1).
kalvex_level_row(digits        sse3   sse41  sse41  sse41  sse41)
# Each build's convolution tables: its tuning values and its seam.
kalvex_level_row(mul/tables    sse3   sse41  avx    avx2   xop)
# FFTv2 kernels, compiled with each build's own flags. sse3/ is the two-lane
# set and the reference: the SSE4.1 build compiles it with its own flags and
# must give the same bits. avx/ is the four-lane set. The AVX2 and XOP builds
# multiply with FFTv3 instead.
kalvex_level_row(mul/fft       sse3   sse3   avx    -      -)
# FFTv3: the module's own sources compiled per build, four lanes of 256 bits
# for AVX2, two of 128 bits for XOP; fftv3/v2_sources.cmake adds the
# conversion kernels of each width and the XOP build's xop/ wrappers.
kalvex_level_row(mul/fftv3     -      -      -      .      .)
# HNT block products, named by the FFT family they run on, compiled with each
# build's own flags: sse3/ on the FFTv2 kernels (the SSE3, SSE4.1 and AVX
# builds, the ones that carry FFTv2), avx2/ on FFTv3 (AVX2 and XOP).
kalvex_level_row(mul/hnt       sse3   sse3   sse3   avx2   avx2)
# The version-1 Vector Transform's aligned 48-bit packers, compiled with each
# build's own flags: sse41/ holds the byte-shuffle packers (SSSE3, which every
# build from SSE4.1 on has); sse3/ says that the SSE3 build, whose processors
# may lack SSSE3, has none.
kalvex_level_row(mul/vst/v1    sse3   sse41  sse41  sse41  sse41)
# VSTv2 passes and butterfly kernels: the passes' sources, written once,
# compiled per build over the point vectors of passes/<level>/point_vector.h.
kalvex_level_row(mul/vst/v2/passes sse3 sse41 avx   avx2   xop)

# kalvex_level_folder(<module> <level> <var>): the folder of the module that
# the level compiles, as a path below kalvex/; empty where it has none.
function(kalvex_level_folder module level var)
  if(NOT DEFINED KALVEX_FOLDER_${module}_${level})
    message(FATAL_ERROR "kalvex/levels.cmake has no row for ${module}")
  endif()
  set(folder ${KALVEX_FOLDER_${module}_${level}})
  if(folder STREQUAL "-")
    set(${var} "" PARENT_SCOPE)
  elseif(folder STREQUAL ".")
    set(${var} ${module} PARENT_SCOPE)
  else()
    set(${var} ${module}/${folder} PARENT_SCOPE)
  endif()
endfunction()

# kalvex_module_levels(<module> <var>): the builds that compile some folder of
# the module, in the order of KALVEX_LEVELS.
function(kalvex_module_levels module var)
  set(levels "")
  foreach(level IN LISTS KALVEX_LEVELS)
    kalvex_level_folder(${module} ${level} folder)
    if(folder)
      list(APPEND levels ${level})
    endif()
  endforeach()
  set(${var} ${levels} PARENT_SCOPE)
endfunction()

foreach(level IN LISTS KALVEX_LEVELS)
  # Kernel folders attach their per-level object libraries to this target.
  add_library(kalvex_level_${level} INTERFACE)
endforeach()

# kalvex_link_level_objects(<object library> <level>): the library's object
# files join the level's executable (and every program that links
# kalvex_level_<level>). Object files, not an archive: the shared code that
# calls these kernels comes later on the link line than an archive would be
# scanned, and object files are always loaded.
function(kalvex_link_level_objects target level)
  target_link_libraries(kalvex_level_${level} INTERFACE $<TARGET_OBJECTS:${target}>)
  # Object files named on a link line carry no build order of their own.
  add_dependencies(kalvex_level_${level} ${target})
endfunction()
