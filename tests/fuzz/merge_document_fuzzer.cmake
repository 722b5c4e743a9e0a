vorlan_add_fuzz_target(merge_document_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_document_fuzzer.cpp
  LIBS vorlan_interface
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/merge/fuzz-corpus)
