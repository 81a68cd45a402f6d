# Test libraries for the loader, built into a folder of their own so that the
# real plug-in folder never holds them. CrashingInitialiser ends any process
# that opens it, so that folder is never loaded as a whole.
set(loader_test_dir "${CMAKE_CURRENT_BINARY_DIR}/loader-plugins")
foreach(plugin IN ITEMS NoRegistration UnresolvedSymbol DuplicateName ThrowingRegistration
                        FaultyMeasures CrashingInitialiser)
  add_library(loader-test-${plugin} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${plugin}.cpp)
  target_link_libraries(loader-test-${plugin} PRIVATE Yelmora::core)
  set_target_properties(loader-test-${plugin} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${loader_test_dir}")
  yelmora_set_warnings(loader-test-${plugin})
  add_dependencies(PluginLoaderTest loader-test-${plugin})
endforeach()
# The unresolved symbol is the point of that library: let it link.
target_link_options(loader-test-UnresolvedSymbol PRIVATE "LINKER:--allow-shlib-undefined")
target_compile_definitions(PluginLoaderTest PRIVATE
  LOADER_TEST_PLUGIN_DIR="${loader_test_dir}"
  CONNECTED_TREE_COMPONENT_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
add_dependencies(PluginLoaderTest connectedandtreecomponent-4.8.0)
