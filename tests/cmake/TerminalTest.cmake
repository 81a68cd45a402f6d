# Runs the built yelmora executable on a pseudo-terminal (forkpty, in libutil).
target_link_libraries(TerminalTest PRIVATE util)
if(TARGET yelmora)
  add_dependencies(TerminalTest yelmora)
  target_compile_definitions(TerminalTest PRIVATE
    YELMORA_EXE="$<TARGET_FILE:yelmora>"
    EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
endif()
