vorlan_add_fuzz_target(dormant_packed_dib_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dormant_packed_dib_fuzzer.cpp
  LIBS vorlan_dormant
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/dormant/fuzz-corpus/packed_dib)
