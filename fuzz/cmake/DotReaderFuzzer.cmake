# The readers and writers of the command line, without the command itself.
target_link_libraries(DotReaderFuzzer PRIVATE yelmora-io)
