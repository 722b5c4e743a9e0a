vorlan_add_fuzz_target(prn_file_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prn_file_fuzzer.cpp
  LIBS vorlan_print
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/print/fuzz-corpus/prn_file)
