# The LGL reader lives in the yelmora-io library; the fixtures igraph wrote
# are under tests/data/formats/lgl.
target_link_libraries(LglReaderTest PRIVATE yelmora-io)
target_compile_definitions(LglReaderTest PRIVATE
  FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
