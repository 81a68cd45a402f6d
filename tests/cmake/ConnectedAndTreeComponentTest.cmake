# The measure is tested as the framework uses it: the built plug-in library,
# opened by the plug-in loader.
add_dependencies(ConnectedAndTreeComponentTest connectedandtreecomponent-4.8.0)
target_compile_definitions(ConnectedAndTreeComponentTest PRIVATE
  CONNECTED_TREE_COMPONENT_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
