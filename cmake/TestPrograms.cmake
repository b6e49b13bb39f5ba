# list_test_programs(<target> <source folder> <list file>): a target that builds
# every test program (an executable whose name ends in _test) defined in the
# folder or below it, and a file naming their paths one per line, in the order
# the folders were added.
function(list_test_programs target folder list_file)
  set(programs "")
  _collect_test_programs(${folder} programs)
  if(NOT programs)
    return()
  endif()
  add_custom_target(${target} DEPENDS ${programs})
  set(paths "")
  foreach(program IN LISTS programs)
    string(APPEND paths "$<TARGET_FILE:${program}>\n")
  endforeach()
  file(GENERATE OUTPUT ${list_file} CONTENT "${paths}")
endfunction()

function(_collect_test_programs folder result)
  set(found ${${result}})
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(candidate IN LISTS targets)
    get_target_property(type ${candidate} TYPE)
    if(type STREQUAL "EXECUTABLE" AND candidate MATCHES "_test$")
      list(APPEND found ${candidate})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _collect_test_programs(${subfolder} found)
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# add_test_program_compile_options(<source folder> <options...>): every test
# program defined in the folder or below it compiles its own files with the
# options too, after the folder's own.
function(add_test_program_compile_options folder)
  set(programs "")
  _collect_test_programs(${folder} programs)
  foreach(program IN LISTS programs)
    target_compile_options(${program} PRIVATE ${ARGN})
  endforeach()
endfunction()

# exclude_benchmarks_from_all(<source folder>): every benchmark program (an
# executable whose name ends in _bench or _benchmark, or carries a build's
# suffix after it) defined in the folder or below it leaves the default build.
# No test runs a benchmark, so the build the tests take needs none of them;
# each stays a target that builds by its own name.
function(exclude_benchmarks_from_all folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(candidate IN LISTS targets)
    get_target_property(type ${candidate} TYPE)
    if(type STREQUAL "EXECUTABLE" AND candidate MATCHES "_bench(mark)?(_[a-z0-9]+)?$")
      set_target_properties(${candidate} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    exclude_benchmarks_from_all(${subfolder})
  endforeach()
endfunction()

# run_in_private_mounts(<source folder>): every test program defined in the
# folder or below it starts under cmake/private_mounts.sh when ctest starts it
# (project_add_test names it; a program registered otherwise must too), and
# runs its tests only in the mounts that the wrapper made for it
# (arrayconfig/testing/private_mounts_required.cpp): started any other way it
# starts itself again through the wrapper, and where no namespace can be made
# its tests skip. These programs and the program they start keep a
# machine-wide lock and named semaphores in /run and /dev/shm.
function(run_in_private_mounts folder)
  set(programs "")
  _collect_test_programs(${folder} programs)
  if(NOT programs)
    return()
  endif()
  set(wrapper ${PROJECT_SOURCE_DIR}/cmake/private_mounts.sh)
  # One compile for all of them.
  add_library(arrayconfig_private_mounts_required OBJECT
    ${PROJECT_SOURCE_DIR}/arrayconfig/testing/private_mounts_required.cpp)
  target_link_libraries(arrayconfig_private_mounts_required PRIVATE GTest::gtest)
  target_compile_definitions(arrayconfig_private_mounts_required PRIVATE PRIVATE_MOUNTS_WRAPPER="${wrapper}")
  foreach(program IN LISTS programs)
    # GoogleTest's discovery takes the emulator when the tests are declared:
    # set here, it would come too late for them.
    get_target_property(emulator ${program} CROSSCOMPILING_EMULATOR)
    if(NOT emulator STREQUAL wrapper)
      message(FATAL_ERROR "${program} must name ${wrapper} as its CROSSCOMPILING_EMULATOR before its tests are declared")
    endif()
    target_link_libraries(${program} PRIVATE arrayconfig_private_mounts_required)
  endforeach()
endfunction()
