# The command is tested as a user runs it: the built executable, spawned as a
# process. The broken libraries of the plug-in folder tests are the loader's
# test libraries (tests/plugins/), copied into folders of their own.
if(TARGET yelmora)
  add_dependencies(CommandFaultTest yelmora loader-test-UnresolvedSymbol loader-test-DuplicateName
    loader-test-ThrowingRegistration loader-test-FaultyMeasures loader-test-CrashingInitialiser)
  target_compile_definitions(CommandFaultTest PRIVATE
    YELMORA_COMMAND="$<TARGET_FILE:yelmora>"
    FAULT_UNRESOLVED_PLUGIN="$<TARGET_FILE:loader-test-UnresolvedSymbol>"
    FAULT_DUPLICATE_PLUGIN="$<TARGET_FILE:loader-test-DuplicateName>"
    FAULT_THROWING_REGISTRATION_PLUGIN="$<TARGET_FILE:loader-test-ThrowingRegistration>"
    FAULT_MEASURES_PLUGIN="$<TARGET_FILE:loader-test-FaultyMeasures>"
    FAULT_CRASHING_PLUGIN="$<TARGET_FILE:loader-test-CrashingInitialiser>"
    MEASURE_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
endif()
