# The runner's readers and writers live in the yelmora-io library.
target_link_libraries(ResultWriterTest PRIVATE yelmora-io)
