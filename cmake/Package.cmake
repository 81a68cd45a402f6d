# The Debian package, made from a configured build with `cpack -G DEB` in its
# folder: yelmora_<version>_<arch>.deb, installed below /usr. It holds what
# `cmake --install` installs: the commands, the core library, the plug-ins,
# the headers, the CMake and pkg-config files, the man page, the completions,
# the docs and the Python module, which moves to Debian's dist-packages for
# /usr (see PackageLayout.cmake). The libraries the binaries link become
# Depends through dpkg-shlibdeps; the Python module adds its interpreter and
# NumPy, which it imports rather than links.
set(CPACK_PACKAGE_NAME yelmora)
set(CPACK_PACKAGE_VENDOR "Yelmora measures developers")
set(CPACK_PACKAGE_CONTACT "Yelmora measures developers <yelmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Connected Tree Component graph measure: command, library and Python module")
set(CPACK_PACKAGE_DESCRIPTION "The Connected Tree Component measure plug-in with the Yelmora core
library, the yelmora command (run measures on graph files of many formats, draw them),
yelmora-mpi where built, the headers and CMake package for plug-in authors, and the
Python module yelmora for networkx, igraph, graph-tool, NumPy and SciPy graphs.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The core library is the package's own: dpkg-shlibdeps finds it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
# A shlibs file and the ldconfig trigger for libyelmora-core.so.4 in /usr/lib.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
if(TARGET yelmora-mpi)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", openmpi-bin")
endif()
if(TARGET yelmora-python)
  # The extension is built for one interpreter release (its ABI tag).
  get_property(python_release GLOBAL PROPERTY YELMORA_PYTHON_RELEASE)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" python_major "${python_release}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" python_minor "${python_release}")
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${python_release}), python3 (<< ${python_major}.${python_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-networkx, python3-igraph, python3-scipy, python3-tqdm")
  set(YELMORA_PACKAGE_PYTHON_DIR "${YELMORA_PYTHON_INSTALL_DIR}")
endif()
# Read by PackageLayout.cmake, which runs on the staged files.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageLayout.cmake")
set(CPACK_YELMORA_PYTHON_DIR "${YELMORA_PACKAGE_PYTHON_DIR}")
include(CPack)
