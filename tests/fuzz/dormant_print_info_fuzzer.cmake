vorlan_add_fuzz_target(dormant_print_info_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dormant_print_info_fuzzer.cpp
  LIBS vorlan_dormant
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/dormant/fuzz-corpus/print_info)
