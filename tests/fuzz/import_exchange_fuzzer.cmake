vorlan_add_fuzz_target(import_exchange_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_exchange_fuzzer.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vorlan_interface>"
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/vorlan/exchange-fuzz-corpus)
