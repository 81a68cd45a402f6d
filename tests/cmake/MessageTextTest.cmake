target_link_libraries(MessageTextTest PRIVATE yelmora-io)
