# The readers under test live in the yelmora-io library.
if(TARGET yelmora-io)
  target_link_libraries(FormatReadBenchmark PRIVATE yelmora-io)
else()
  set_target_properties(FormatReadBenchmark PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
