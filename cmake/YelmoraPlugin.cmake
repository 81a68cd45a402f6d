# yelmora_add_plugin: builds a measure plug-in the way the framework expects
# it. Included by the installed package (find_package(Yelmora)) and by the
# project's own plugins/ folder, so that both build plug-ins alike.
#
#   yelmora_add_plugin(<name> SOURCES <file>...
#                      [EXPORTS <version script>]
#                      [OUTPUT_DIRECTORY <folder>]
#                      [INSTALL_DESTINATION <folder>] [NO_INSTALL])
#
# Makes the target <name>: a MODULE library linked with Yelmora::core, compiled
# with hidden visibility (inline functions too), linked with an export list that
# leaves only the factory objects (<Class>FactoryInitializer, as YELMORA_PLUGIN
# names them) and named lib<name>-<framework release>.so, e.g.
# libdegree-4.8.0.so. It is built into OUTPUT_DIRECTORY, by default
# <project build folder>/<plug-in subfolder> (e.g. build/lib/yelmora-4.8/plugins),
# and installed into INSTALL_DESTINATION, by default the same plug-in subfolder
# below the project's own CMAKE_INSTALL_PREFIX. Install into the framework's own
# plug-in folder with INSTALL_DESTINATION "${Yelmora_PLUGIN_DIR}"; otherwise
# name the folder in YELMORA_PLUGIN_PATH or pass --plugin-path to yelmora.
# EXPORTS replaces the default export list with a version script of your own.
#
# Read when this file is included: Yelmora_VERSION (the framework release,
# X.Y.Z) and Yelmora_PLUGIN_SUBDIR (the plug-in folder relative to a prefix).

if(NOT Yelmora_VERSION OR NOT Yelmora_PLUGIN_SUBDIR)
  message(FATAL_ERROR "YelmoraPlugin.cmake needs Yelmora_VERSION and Yelmora_PLUGIN_SUBDIR; "
                      "use it through find_package(Yelmora)")
endif()
# Kept as global properties so that the function sees them from any folder of
# the including project, whichever scope found the package.
set_property(GLOBAL PROPERTY YELMORA_PLUGIN_RELEASE "${Yelmora_VERSION}")
set_property(GLOBAL PROPERTY YELMORA_PLUGIN_SUBDIR "${Yelmora_PLUGIN_SUBDIR}")
set_property(GLOBAL PROPERTY YELMORA_PLUGIN_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/YelmoraPluginExports.map")

function(yelmora_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_INSTALL" "EXPORTS;OUTPUT_DIRECTORY;INSTALL_DESTINATION"
                        "SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "yelmora_add_plugin(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}; "
                        "usage: yelmora_add_plugin(NAME SOURCES file...)")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "yelmora_add_plugin(${name}): no SOURCES given")
  endif()
  if(NOT TARGET Yelmora::core)
    message(FATAL_ERROR "yelmora_add_plugin(${name}): Yelmora::core is not defined; "
                        "call find_package(Yelmora) first")
  endif()
  get_property(release GLOBAL PROPERTY YELMORA_PLUGIN_RELEASE)
  get_property(subdir GLOBAL PROPERTY YELMORA_PLUGIN_SUBDIR)
  get_property(exports GLOBAL PROPERTY YELMORA_PLUGIN_EXPORTS)
  if(arg_EXPORTS)
    get_filename_component(exports "${arg_EXPORTS}" ABSOLUTE)
  endif()
  set(output "${PROJECT_BINARY_DIR}/${subdir}")
  if(arg_OUTPUT_DIRECTORY)
    set(output "${arg_OUTPUT_DIRECTORY}")
  endif()

  add_library(${name} MODULE ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE Yelmora::core)
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    SUFFIX ".so"
    OUTPUT_NAME "${name}-${release}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${output}"
    LINK_DEPENDS "${exports}")
  target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}")
  # The framework's own plug-ins get its warning flags; an author's project
  # has no such function and keeps its own.
  if(COMMAND yelmora_set_warnings)
    yelmora_set_warnings(${name})
  endif()
  if(NOT arg_NO_INSTALL)
    set(destination "${subdir}")
    if(arg_INSTALL_DESTINATION)
      set(destination "${arg_INSTALL_DESTINATION}")
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION "${destination}")
  endif()
endfunction()
