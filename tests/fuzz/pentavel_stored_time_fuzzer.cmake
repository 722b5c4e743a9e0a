vorlan_add_fuzz_target(pentavel_stored_time_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pentavel_stored_time_fuzzer.cpp
  LIBS pentavel_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/pentavel/fuzz-corpus/stored_time)
