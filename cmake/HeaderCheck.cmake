# header-check: every public header compiles on its own, so that none of them
# leans on what an includer happened to include before it. CMake's header-set
# verification writes one translation unit per header that includes only that
# header. The template bodies under cxx/ are not headers to include: each is
# checked through the header that includes it. The target is not part of `all`:
#   cmake --build <build folder> --target header-check

# yelmora_check_headers(<name> BASE_DIR <include root> LINK <target> GLOBS <pattern>...)
# Checks the headers that the patterns match, each included as <path below the
# root>, with the usage requirements of LINK and the project's warning flags.
function(yelmora_check_headers name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BASE_DIR;LINK" "GLOBS")
  file(GLOB headers CONFIGURE_DEPENDS ${arg_GLOBS})
  add_library(${name} INTERFACE)
  target_sources(${name} INTERFACE FILE_SET HEADERS BASE_DIRS ${arg_BASE_DIR} FILES ${headers})
  target_link_libraries(${name} INTERFACE ${arg_LINK})
  # The generated translation units link this target, so the flags reach them
  # as usage requirements; yelmora_set_warnings() sets private flags only.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} INTERFACE -Wall -Wextra -Wpedantic
                                             $<$<BOOL:${YELMORA_WERROR}>:-Werror>)
  endif()
  set_target_properties(${name} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  add_dependencies(header-check ${name}_verify_interface_header_sets)
endfunction()

add_custom_target(header-check)
yelmora_check_headers(yelmora-template-headers
  BASE_DIR ${PROJECT_SOURCE_DIR}/include
  LINK yelmora-core
  GLOBS ${PROJECT_SOURCE_DIR}/include/yelmora/*.h)
yelmora_check_headers(yelmora-core-headers
  BASE_DIR ${PROJECT_SOURCE_DIR}/host/include
  LINK yelmora-core
  GLOBS ${PROJECT_SOURCE_DIR}/host/include/yelmora/*.h
        ${PROJECT_SOURCE_DIR}/host/include/yelmora/detail/*.h)
yelmora_check_headers(yelmora-io-headers
  BASE_DIR ${PROJECT_SOURCE_DIR}/io/include
  LINK yelmora-io
  GLOBS ${PROJECT_SOURCE_DIR}/io/include/yelmora/io/*.h)
yelmora_check_headers(yelmora-run-headers
  BASE_DIR ${PROJECT_SOURCE_DIR}/run/include
  LINK yelmora-run
  GLOBS ${PROJECT_SOURCE_DIR}/run/include/yelmora/run/*.h)
