# The runner's readers and writers live in the yelmora-io library.
target_link_libraries(GraphMLReaderTest PRIVATE yelmora-io)
target_compile_definitions(GraphMLReaderTest PRIVATE
  FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
