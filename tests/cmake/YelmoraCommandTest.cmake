# Runs the built yelmora executable; a test plug-in of another category sits
# in a folder of its own.
if(TARGET yelmora)
  add_library(yelmora-test-selection MODULE
    ${PROJECT_SOURCE_DIR}/tools/yelmora/tests/SelectionTestPlugin.cpp)
  target_link_libraries(yelmora-test-selection PRIVATE Yelmora::core)
  set_target_properties(yelmora-test-selection PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/test-plugins)
  yelmora_set_warnings(yelmora-test-selection)
  add_dependencies(YelmoraCommandTest yelmora yelmora-test-selection)
  target_compile_definitions(YelmoraCommandTest PRIVATE
    YELMORA_EXE="$<TARGET_FILE:yelmora>"
    EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
    TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/test-plugins")
endif()
