# The command's analysis sources, compiled in (they need neither the command
# line nor the runner); the examples are read through the io library.
target_sources(SummaryTest PRIVATE
  ${PROJECT_SOURCE_DIR}/tools/yelmora/CoreSplit.cpp
  ${PROJECT_SOURCE_DIR}/tools/yelmora/Summary.cpp
  ${PROJECT_SOURCE_DIR}/tools/yelmora/ValueClasses.cpp)
target_include_directories(SummaryTest PRIVATE ${PROJECT_SOURCE_DIR}/tools/yelmora)
target_link_libraries(SummaryTest PRIVATE yelmora-io)
target_compile_definitions(SummaryTest PRIVATE EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
