# Run by CPack on the staged files before the package is made
# (CPACK_PRE_BUILD_SCRIPTS). Debian's interpreter searches
# /usr/lib/python3/dist-packages for packages below /usr, not the
# lib/pythonX.Y/dist-packages that suits /usr/local and other prefixes, so the
# Python package moves there. The extension finds the core library by an
# RPATH relative to itself, which the move keeps: both folders lie at the same
# depth below the prefix.
if(NOT CPACK_YELMORA_PYTHON_DIR)
  return()
endif()
file(GLOB_RECURSE staged_init LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*/${CPACK_YELMORA_PYTHON_DIR}/yelmora/__init__.py")
foreach(init IN LISTS staged_init)
  get_filename_component(package "${init}" DIRECTORY)
  get_filename_component(from "${package}" DIRECTORY)
  string(REGEX REPLACE "lib/python[0-9.]+/dist-packages$" "lib/python3/dist-packages" to "${from}")
  if(NOT to STREQUAL from)
    file(MAKE_DIRECTORY "${to}")
    file(RENAME "${package}" "${to}/yelmora")
    # The emptied lib/pythonX.Y/dist-packages folders go too.
    file(REMOVE_RECURSE "${from}")
    get_filename_component(version_dir "${from}" DIRECTORY)
    file(GLOB left "${version_dir}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${version_dir}")
    endif()
  endif()
endforeach()
