# The version-1 transform's own tests: kernels, butterflies, weight tables,
# drivers and entry operations against slow references, on contexts built by
# the tests themselves (so the tables of the framework are not needed). They
# link one build, the SSE3 one, for the convolution tables that the shared
# big-number code reaches.
# The framework's tests beside them in tests/ run in kalvex_vst_test
# (vst/levels.cmake).
set(vst_v1_transform_tests)
foreach(test IN ITEMS butterflies drivers kernel_sets point transforms)
  list(APPEND vst_v1_transform_tests ${CMAKE_CURRENT_LIST_DIR}/tests/${test}_test.cpp)
endforeach()
if(BUILD_TESTING AND TARGET kalvex_level_sse3)
  if(vst_v1_transform_tests)
    project_add_test(kalvex_vst_v1_transform_test
      SOURCES ${vst_v1_transform_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3
      DEFINITIONS KALVEX_LEVEL_sse3=1)
  endif()
endif()
