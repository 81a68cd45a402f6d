# Runs the built yelmora executable on the files of tests/data/formats, which
# scripts/make-format-fixtures.py writes, as their manifest says.
if(TARGET yelmora)
  add_dependencies(FormatFixturesTest yelmora)
  target_compile_definitions(FormatFixturesTest PRIVATE
    YELMORA_EXE="$<TARGET_FILE:yelmora>"
    FORMATS_DIR="${PROJECT_SOURCE_DIR}/tests/data/formats")
endif()
