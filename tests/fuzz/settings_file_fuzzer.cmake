vorlan_add_fuzz_target(settings_file_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzzer.cpp
  LIBS vorlan_settings
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/settings/fuzz-corpus/settings_file)
