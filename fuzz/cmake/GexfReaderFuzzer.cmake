# The readers and writers of the command line, without the command itself,
# and libxml2 as the second parser that reads the writers' output.
find_package(LibXml2 REQUIRED)
target_link_libraries(GexfReaderFuzzer PRIVATE yelmora-io LibXml2::LibXml2)
