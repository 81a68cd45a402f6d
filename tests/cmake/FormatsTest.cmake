# Detection lives in the yelmora-io library.
target_link_libraries(FormatsTest PRIVATE yelmora-io)
