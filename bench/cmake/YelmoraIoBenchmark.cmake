# The runner's readers and writers, and the graph file generator that the
# end-to-end benchmark (bench/run-end-to-end.sh) uses.
if(TARGET yelmora-io)
  target_link_libraries(YelmoraIoBenchmark PRIVATE yelmora-io)
else()
  set_target_properties(YelmoraIoBenchmark PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
add_executable(generate-graph ${CMAKE_CURRENT_SOURCE_DIR}/GenerateGraph.cpp)
target_include_directories(generate-graph PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
yelmora_set_warnings(generate-graph)
