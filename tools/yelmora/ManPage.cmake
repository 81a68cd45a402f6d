# Writes yelmora.1 with help2man from the built command's own help: the
# top-level --help and --version, and each subcommand's --help as a section.
# Run as cmake -DYELMORA=exe -DHELP2MAN=help2man -DOUTPUT=yelmora.1 -P ManPage.cmake
set(include_text "[COMMANDS]\n")
foreach(command run draw plugins)
  execute_process(COMMAND ${YELMORA} ${command} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${YELMORA} ${command} --help failed: ${status}")
  endif()
  # Verbatim text in roff: backslashes escaped, a leading dot or quote
  # guarded so that no line reads as a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include_text ".SS \"yelmora ${command}\"\n.nf\n${help}.fi\n")
endforeach()
string(APPEND include_text "[ENVIRONMENT]\n"
  ".TP\n.B YELMORA_PLUGIN_PATH\n"
  "Colon-separated folders whose plug-ins are loaded after the default folder.\n"
  ".TP\n.B YELMORA_DEBUG_PLUGINS\n"
  "Set to 1, names each plug-in library on standard error before it is opened.\n")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(include_file "${folder}/yelmora.h2m")
file(WRITE "${include_file}" "${include_text}")
execute_process(COMMAND ${HELP2MAN} --no-info --section=1
  "--name=apply graph measure plug-ins to graph files and draw the results"
  "--include=${include_file}" "--output=${OUTPUT}.new" ${YELMORA}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${YELMORA}: ${status}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
