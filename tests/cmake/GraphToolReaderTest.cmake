# The graph-tool reader lives in the yelmora-io library; the fixtures graph-tool wrote
# are under tests/data/formats/gt.
target_link_libraries(GraphToolReaderTest PRIVATE yelmora-io)
target_compile_definitions(GraphToolReaderTest PRIVATE
  FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
