vorlan_add_fuzz_target(zip_extract_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_extract_fuzzer.cpp
  LIBS vorlan_backup
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/backup/zip-fuzz-corpus)
