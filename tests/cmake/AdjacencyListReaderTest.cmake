# The adjacency-list reader lives in the yelmora-io library; the fixtures networkx wrote
# are under tests/data/formats/adjlist.
target_link_libraries(AdjacencyListReaderTest PRIVATE yelmora-io)
target_compile_definitions(AdjacencyListReaderTest PRIVATE
  FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
