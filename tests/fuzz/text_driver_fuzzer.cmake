vorlan_add_fuzz_target(text_driver_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_driver_fuzzer.cpp
  LIBS platform_odbctext_engine
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/odbctext/driver-fuzz-corpus)
