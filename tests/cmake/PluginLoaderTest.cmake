# Test libraries for the loader, built into a folder of their own so that the
# real plug-in folder never holds them. CrashingInitialiser ends any process
# that opens it, so that folder is never loaded as a whole.
set(loader_test_dir "${CMAKE_CURRENT_BINARY_DIR}/loader-plugins")
foreach(plugin IN ITEMS NoRegistration UnresolvedSymbol DuplicateName ThrowingRegistration
                        FaultyMeasures CrashingInitialiser WrongRelease ReleaseRange NameClash
                        UnresolvedCxxSymbol)
  add_library(loader-test-${plugin} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${plugin}.cpp)
  target_link_libraries(loader-test-${plugin} PRIVATE Yelmora::core)
  set_target_properties(loader-test-${plugin} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${loader_test_dir}")
  yelmora_set_warnings(loader-test-${plugin})
  add_dependencies(PluginLoaderTest loader-test-${plugin})
endforeach()
# The unresolved symbol is the point of those libraries: let them link.
target_link_options(loader-test-UnresolvedSymbol PRIVATE "LINKER:--allow-shlib-undefined")
target_link_options(loader-test-UnresolvedCxxSymbol PRIVATE "LINKER:--allow-shlib-undefined")

# An author's plug-in: built by the helper the installed package offers.
yelmora_add_plugin(loader-test-MacroMeasure SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugins/MacroMeasure.cpp
  OUTPUT_DIRECTORY "${loader_test_dir}" NO_INSTALL)
add_dependencies(PluginLoaderTest loader-test-MacroMeasure)

# A plug-in linked against the core library of another major release: a
# stand-in libyelmora-core.so.9 in a folder that no run-time search path names.
add_library(loader-test-other-major-core SHARED
  ${CMAKE_CURRENT_SOURCE_DIR}/plugins/OtherMajorCore.cpp)
set_target_properties(loader-test-other-major-core PROPERTIES
  OUTPUT_NAME yelmora-core
  VERSION 9.0.0
  SOVERSION 9
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/loader-other-major-core")
add_library(loader-test-LinkedToOtherMajor MODULE
  ${CMAKE_CURRENT_SOURCE_DIR}/plugins/LinkedToOtherMajor.cpp)
target_link_libraries(loader-test-LinkedToOtherMajor PRIVATE loader-test-other-major-core)
set_target_properties(loader-test-LinkedToOtherMajor PROPERTIES
  SKIP_BUILD_RPATH ON
  LIBRARY_OUTPUT_DIRECTORY "${loader_test_dir}")
yelmora_set_warnings(loader-test-LinkedToOtherMajor)
add_dependencies(PluginLoaderTest loader-test-LinkedToOtherMajor)

target_compile_definitions(PluginLoaderTest PRIVATE
  LOADER_TEST_PLUGIN_DIR="${loader_test_dir}"
  MACRO_MEASURE_PLUGIN="$<TARGET_FILE:loader-test-MacroMeasure>"
  CONNECTED_TREE_COMPONENT_PLUGIN="$<TARGET_FILE:connectedandtreecomponent-4.8.0>")
add_dependencies(PluginLoaderTest connectedandtreecomponent-4.8.0)
# The broken libraries of a folder of their own, as the command lists them.
if(TARGET yelmora)
  add_dependencies(PluginLoaderTest yelmora)
  target_compile_definitions(PluginLoaderTest PRIVATE YELMORA_EXE="$<TARGET_FILE:yelmora>")
endif()
