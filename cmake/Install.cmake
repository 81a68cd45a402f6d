# Installed and exported CMake package: find_package(Yelmora 4.8) gives
# Yelmora::core, the core library with both include roots, the framework
# templates' and the core library's interface, merged into one folder. The
# templates are not offered on their own: they call into the core library.
# Plug-in authors also get yelmora_add_plugin, the plug-in folder variables,
# a pkg-config file, the template project under share/yelmora/plugin-template
# and the guide under share/doc/yelmora.
include(CMakePackageConfigHelpers)

install(DIRECTORY include/yelmora host/include/yelmora
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  PATTERN "*.in" EXCLUDE)
install(FILES "${PROJECT_BINARY_DIR}/generated/include/yelmora/Version.h"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/yelmora)
install(TARGETS yelmora-core EXPORT YelmoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT YelmoraTargets NAMESPACE Yelmora::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora)

configure_package_config_file(cmake/YelmoraConfig.cmake.in
  "${PROJECT_BINARY_DIR}/YelmoraConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora
  PATH_VARS YELMORA_PLUGIN_SUBDIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/YelmoraConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/YelmoraConfig.cmake"
  "${PROJECT_BINARY_DIR}/YelmoraConfigVersion.cmake"
  cmake/YelmoraPlugin.cmake
  cmake/YelmoraPluginExports.map
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora)

# The pkg-config file finds its prefix from its own folder, so that the
# installed tree may be moved, as the CMake package may.
file(RELATIVE_PATH YELMORA_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" YELMORA_PC_PREFIX "${YELMORA_PC_PREFIX}")
configure_file(cmake/yelmora.pc.in "${PROJECT_BINARY_DIR}/yelmora.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/yelmora.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(DIRECTORY examples/plugin-template/ DESTINATION ${CMAKE_INSTALL_DATADIR}/yelmora/plugin-template)
# The example graphs, so that the guides' first commands run on an installed copy.
install(FILES examples/two-cycles.txt examples/forest.txt examples/triangle-with-tail.graphml
  examples/loops-and-parallel.csv DESTINATION ${CMAKE_INSTALL_DATADIR}/yelmora/examples)
install(FILES README.md CHANGELOG.md LICENSE docs/writing-a-plugin.md docs/mpi.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/yelmora)
# The licence as Debian's copyright file (machine-readable, SPDX name).
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/yelmora)
