# The DOT reader lives in the yelmora-io library; the fixtures Graphviz,
# igraph and graph-tool wrote are under tests/data/formats.
target_link_libraries(DotReaderTest PRIVATE yelmora-io)
target_compile_definitions(DotReaderTest PRIVATE
  FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
