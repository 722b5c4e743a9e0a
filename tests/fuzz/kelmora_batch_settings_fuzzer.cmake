vorlan_add_fuzz_target(kelmora_batch_settings_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelmora_batch_settings_fuzzer.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelmora_core>"
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/kelmora/batch-settings-corpus)
