# Installed and exported CMake package: find_package(Yelmora 4.8) gives
# Yelmora::core, the core library with both include roots, the framework
# templates' and the core library's interface, merged into one folder. The
# templates are not offered on their own: they call into the core library.
include(CMakePackageConfigHelpers)

install(DIRECTORY include/yelmora host/include/yelmora
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS yelmora-core EXPORT YelmoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT YelmoraTargets NAMESPACE Yelmora::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora)

configure_package_config_file(cmake/YelmoraConfig.cmake.in
  "${PROJECT_BINARY_DIR}/YelmoraConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/YelmoraConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/YelmoraConfig.cmake"
  "${PROJECT_BINARY_DIR}/YelmoraConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Yelmora)
