vorlan_add_fuzz_target(text_reader_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_reader_fuzzer.cpp
  LIBS platform_odbctext_layout
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/odbctext/fuzz-corpus)
