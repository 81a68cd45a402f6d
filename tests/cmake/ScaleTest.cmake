# Deep and large inputs, run through the built plug-in. Slow outside optimised
# builds, where the tests skip themselves; label "scale" lets CI pick them.
add_dependencies(ScaleTest connectedandtreecomponent-4.8.0)
target_compile_definitions(ScaleTest PRIVATE
  CONNECTED_TREE_COMPONENT_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/ScaleTestLabels.cmake")
