vorlan_add_fuzz_target(tree_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree_fuzzer.cpp
  LIBS vorlan_engine
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/tree/fuzz-corpus)
