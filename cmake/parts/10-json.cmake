# The JSON codec (src/vob/json).
vob_library(json DEPENDS base)
vob_test(json DEPENDS json)

# Reading and writing throughput next to simdjson's DOM parse; built only where simdjson is.
if(VOB_BUILD_BENCH)
  find_package(simdjson QUIET)
endif()
if(VOB_BUILD_BENCH AND simdjson_FOUND)
  add_executable(vob_json_bench ${CMAKE_SOURCE_DIR}/bench/json/json_bench.cpp)
  target_compile_options(vob_json_bench PRIVATE -Wall -Wextra)
  target_link_libraries(vob_json_bench PRIVATE vob_json simdjson::simdjson)
endif()
