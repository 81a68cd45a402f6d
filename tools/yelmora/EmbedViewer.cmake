# Writes OUTPUT, a C++ source that holds the bytes of INPUT (the bundled viewer
# script) as YELMORA_VIEWER_SCRIPT, so that the command needs no file beside it.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" hex "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} at build time; do not edit.\n"
  "#include <cstddef>\n"
  "extern const char YELMORA_VIEWER_SCRIPT[];\n"
  "extern const std::size_t YELMORA_VIEWER_SCRIPT_SIZE;\n"
  "const char YELMORA_VIEWER_SCRIPT[] = {\n${hex}'\\0'};\n"
  "const std::size_t YELMORA_VIEWER_SCRIPT_SIZE = ${bytes};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
