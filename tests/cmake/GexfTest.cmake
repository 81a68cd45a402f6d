# The GEXF reader and writer live in the yelmora-io library; the fixtures in
# tests/data/formats.
target_link_libraries(GexfTest PRIVATE yelmora-io)
target_compile_definitions(GexfTest PRIVATE FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
