vorlan_add_fuzz_target(config_set_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_set_fuzzer.cpp
  LIBS vorlan_settings
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/settings/fuzz-corpus/config_set)
