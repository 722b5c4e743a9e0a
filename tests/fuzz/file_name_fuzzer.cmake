vorlan_add_fuzz_target(file_name_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_name_fuzzer.cpp
  LIBS platform_kernel
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/names/fuzz-corpus)
