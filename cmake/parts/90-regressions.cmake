# Bounds that hold by construction for every reader of outside input (nesting limits, no
# recursion on skipped values, linear time on large inputs) and the inputs fuzzing found, as
# GoogleTest cases (tests/cpp/regressions). The fuzz targets themselves are under fuzz/.
# Reading ten megabytes of every shape takes most of a minute under the sanitizers: it starts first.
vob_test(regressions DEPENDS base json proto models validation SLOW LinearTime.TenMegabytesOfEveryShapeReadInBoundedTime)
if(TARGET vob_regressions_tests)
  target_include_directories(vob_regressions_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/cpp)
endif()
