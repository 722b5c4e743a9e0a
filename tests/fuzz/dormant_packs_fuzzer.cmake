vorlan_add_fuzz_target(dormant_packs_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dormant_packs_fuzzer.cpp
  LIBS vorlan_dormant
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/dormant/fuzz-corpus/packs)
