# The readers and writers live in the yelmora-io library.
target_link_libraries(GmlReaderTest PRIVATE yelmora-io)
