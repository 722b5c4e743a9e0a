vorlan_add_fuzz_target(number_text_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_text_fuzzer.cpp
  LIBS vorlan_engine
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/engine/number-fuzz-corpus)
