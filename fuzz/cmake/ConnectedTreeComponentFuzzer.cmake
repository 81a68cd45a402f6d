# The measure is fuzzed as the framework runs it: the built plug-in library,
# opened by the plug-in loader.
add_dependencies(ConnectedTreeComponentFuzzer connectedandtreecomponent-4.8.0)
target_compile_definitions(ConnectedTreeComponentFuzzer PRIVATE
  MEASURE_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
