# The runner's readers and writers live in the yelmora-io library; the table
# fixtures were written by pandas and networkx.
target_link_libraries(EdgeListReaderTest PRIVATE yelmora-io)
target_compile_definitions(EdgeListReaderTest PRIVATE
  EDGELIST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/data/formats/edgelist")
