# Installs the build tree into a fresh prefix and checks that the man page
# (when help2man was found) and both completion scripts are where man, bash
# and zsh look for them.
# Run as cmake -DBUILD=dir -DPREFIX=dir -DMANPAGE=ON|OFF -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
include(GNUInstallDirs)
set(expected
  "${CMAKE_INSTALL_DATADIR}/bash-completion/completions/yelmora"
  "${CMAKE_INSTALL_DATADIR}/zsh/site-functions/_yelmora")
if(MANPAGE)
  list(APPEND expected "${CMAKE_INSTALL_MANDIR}/man1/yelmora.1")
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(MANPAGE)
  file(READ "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/yelmora.1" page)
  foreach(part ".TH YELMORA" "yelmora run" "yelmora draw" "--summary")
    string(FIND "${page}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the man page lacks \"${part}\"")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed: ${expected}")
