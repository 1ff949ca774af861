# Benchmarks against peer libraries (bench/peers, run by bench/peers/run_peers.py): libprotobuf on
# C++ generated from tests/proto/oracle. An optional dependency, off unless asked for (the module's
# own build and the tests never need it), and left out with a note where libprotobuf or protoc is
# not installed.
option(VOB_BENCH_PEERS "Build the benchmarks against peer libraries where they are installed" OFF)

if(VOB_BUILD_BENCH AND VOB_BENCH_PEERS)
  find_package(Protobuf QUIET)
  if(NOT Protobuf_FOUND OR NOT Protobuf_PROTOC_EXECUTABLE)
    message(STATUS "libprotobuf or protoc not found: vob_proto_peer_bench is not built")
  else()
    set(vob_oracle_dir ${CMAKE_SOURCE_DIR}/tests/proto/oracle)
    file(GLOB vob_oracle_protos CONFIGURE_DEPENDS ${vob_oracle_dir}/*.proto)
    set(vob_peer_out ${CMAKE_BINARY_DIR}/bench_peers)
    set(vob_peer_sources)
    foreach(proto ${vob_oracle_protos})
      get_filename_component(stem ${proto} NAME_WE)
      list(APPEND vob_peer_sources ${vob_peer_out}/${stem}.pb.cc)
    endforeach()
    add_custom_command(
      OUTPUT ${vob_peer_sources}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${vob_peer_out}
      COMMAND ${Protobuf_PROTOC_EXECUTABLE} --cpp_out=${vob_peer_out} -I ${vob_oracle_dir} ${vob_oracle_protos}
      DEPENDS ${vob_oracle_protos}
      COMMENT "Generating libprotobuf classes of the oracle messages")
    add_library(vob_peer_messages STATIC ${vob_peer_sources})
    target_include_directories(vob_peer_messages PUBLIC ${vob_peer_out})
    target_link_libraries(vob_peer_messages PUBLIC protobuf::libprotobuf)

    add_executable(vob_proto_peer_bench ${CMAKE_SOURCE_DIR}/bench/peers/proto_peer_bench.cpp)
    target_compile_options(vob_proto_peer_bench PRIVATE -Wall -Wextra)
    target_include_directories(vob_proto_peer_bench PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(vob_proto_peer_bench PRIVATE vob_proto vob_peer_messages)
  endif()
endif()
