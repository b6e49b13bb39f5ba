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

# lighten_test_code_checks(<source folder>): under the address and
# undefined-behaviour sanitizers, the test programs defined in the folder or
# below it compile their own files without the undefined-behaviour checks that
# guard every member access (null and misaligned objects, dynamic types).
# GoogleTest's assertions expand into a great many member calls, and those
# checks took about a third of the sanitized build's compile time of a test
# file. A test file holds only the tests' own driving and checking (with the
# header-only test support it includes): the program, the driver-library
# stand-in and every other source keep all checks, and the test files keep
# the address checks and every other undefined-behaviour check. A test
# program that compiles a file from outside a tests/ folder keeps every check.
function(lighten_test_code_checks folder)
  if(NOT SANITIZE OR SANITIZE STREQUAL "thread")
    return()
  endif()
  set(programs "")
  _collect_test_programs(${folder} programs)
  foreach(program IN LISTS programs)
    get_target_property(sources ${program} SOURCES)
    set(only_tests ON)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "(^|/)tests/")
        set(only_tests OFF)
      endif()
    endforeach()
    if(only_tests)
      target_compile_options(${program} PRIVATE -fno-sanitize=vptr,null,alignment)
    endif()
  endforeach()
endfunction()
