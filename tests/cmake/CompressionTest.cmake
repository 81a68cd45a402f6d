# Compressed input and output live in the yelmora-io library; the command is
# run too, for its option and its compressed output file.
target_link_libraries(CompressionTest PRIVATE yelmora-io)
if(TARGET yelmora)
  add_dependencies(CompressionTest yelmora)
  target_compile_definitions(CompressionTest PRIVATE YELMORA_EXE="$<TARGET_FILE:yelmora>")
endif()
