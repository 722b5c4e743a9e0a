vorlan_add_fuzz_target(print_layout_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_layout_fuzzer.cpp
  LIBS vorlan_print
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/print/fuzz-corpus/print_layout)
