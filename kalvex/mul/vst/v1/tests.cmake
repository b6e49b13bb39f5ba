# The version-1 transform's own tests: kernels, butterflies, weight tables,
# drivers and entry operations against slow references, on contexts built by
# the tests themselves (so the tables of the framework are not needed). They
# link one build, the SSE3 one, for the convolution tables that the shared
# big-number code reaches.
if(BUILD_TESTING AND TARGET kalvex_level_sse3)
  file(GLOB vst_v1_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
  if(vst_v1_tests)
    project_add_test(kalvex_vst_v1_transform_test
      SOURCES ${vst_v1_tests} ${PROJECT_SOURCE_DIR}/kalvex/runtime/build/build_level.cpp
      LIBS kalvex_level_sse3
      DEFINITIONS KALVEX_LEVEL_sse3=1)
  endif()
endif()
