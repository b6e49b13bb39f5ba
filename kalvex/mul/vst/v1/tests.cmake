# The version-1 transform's own tests: kernels, butterflies, weight tables,
# drivers and entry operations against slow references, on contexts built by
# the tests themselves (so the tables of the framework are not needed).
if(BUILD_TESTING)
  file(GLOB vst_v1_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
  if(vst_v1_tests)
    project_add_test(kalvex_vst_v1_transform_test SOURCES ${vst_v1_tests} LIBS kalvex_mul)
  endif()
endif()
