vorlan_add_fuzz_target(emf_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emf_fuzzer.cpp
  LIBS platform_gdi
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/gdi/fuzz-corpus)
