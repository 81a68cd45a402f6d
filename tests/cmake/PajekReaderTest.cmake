# The readers live in the yelmora-io library.
target_link_libraries(PajekReaderTest PRIVATE yelmora-io)
