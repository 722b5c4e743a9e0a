vorlan_add_fuzz_target(backup_ini_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backup_ini_fuzzer.cpp
  LIBS vorlan_backup
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/backup/ini-fuzz-corpus)
