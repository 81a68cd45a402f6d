# The command is tested as a user runs it: the built executable, spawned as a
# process. The broken libraries of the plug-in folder test are the loader's
# test libraries (tests/plugins/), copied next to a second copy of the measure.
if(TARGET yelmora)
  add_dependencies(CommandFaultTest yelmora loader-test-UnresolvedSymbol loader-test-DuplicateName)
  target_compile_definitions(CommandFaultTest PRIVATE
    YELMORA_COMMAND="$<TARGET_FILE:yelmora>"
    FAULT_UNRESOLVED_PLUGIN="$<TARGET_FILE:loader-test-UnresolvedSymbol>"
    FAULT_DUPLICATE_PLUGIN="$<TARGET_FILE:loader-test-DuplicateName>"
    MEASURE_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
endif()
