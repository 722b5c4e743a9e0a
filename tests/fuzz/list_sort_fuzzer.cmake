vorlan_add_fuzz_target(list_sort_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_sort_fuzzer.cpp
  LIBS vorlan_settings
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/settings/fuzz-corpus/list_sort)
