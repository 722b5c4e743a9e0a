vorlan_add_fuzz_target(filter_text_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_text_fuzzer.cpp
  LIBS vorlan_engine
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/settings/fuzz-corpus/filter_text)
