vorlan_add_fuzz_target(dbd_load_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbd_load_fuzzer.cpp
  LIBS vorlan_engine
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/engine/fuzz-corpus)
