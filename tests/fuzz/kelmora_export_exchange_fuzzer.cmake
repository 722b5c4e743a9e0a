vorlan_add_fuzz_target(kelmora_export_exchange_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelmora_export_exchange_fuzzer.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelmora_core>"
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/kelmora/export-exchange-corpus)
