# The readers live in the yelmora-io library.
target_link_libraries(MatrixMarketReaderTest PRIVATE yelmora-io)
