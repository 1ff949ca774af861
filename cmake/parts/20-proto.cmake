# Protobuf wire runtime and the platform messages.
vob_library(proto DEPENDS base)
vob_test(proto DEPENDS proto)

if(VOB_BUILD_TESTS)
  target_include_directories(vob_proto_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()

if(VOB_BUILD_TESTS AND VOB_BUILD_PYTHON)
  # Runs the codec for tests/python/test_proto_oracle.py, which checks it against another
  # protobuf runtime. Only the build that pytest runs on needs it (not the sanitizer build, which
  # builds no module).
  add_executable(vob_proto_tool ${CMAKE_SOURCE_DIR}/tests/proto/vob_proto_tool.cpp)
  target_compile_options(vob_proto_tool PRIVATE -Wall -Wextra)
  target_include_directories(vob_proto_tool PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vob_proto_tool PRIVATE vob_proto)

endif()

if(VOB_BUILD_BENCH)
  # Encoding and decoding of a large DataRoom against a plain copy of its bytes.
  add_executable(vob_proto_bench ${CMAKE_SOURCE_DIR}/bench/proto/proto_bench.cpp)
  target_compile_options(vob_proto_bench PRIVATE -Wall -Wextra)
  target_include_directories(vob_proto_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(vob_proto_bench PRIVATE vob_proto)
endif()
