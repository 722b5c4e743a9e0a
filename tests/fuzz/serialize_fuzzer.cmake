vorlan_add_fuzz_target(serialize_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serialize_fuzzer.cpp
  LIBS vorlan_base platform_owl
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/serialize/fuzz-corpus)
