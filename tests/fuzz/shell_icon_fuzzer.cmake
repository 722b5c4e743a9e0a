vorlan_add_fuzz_target(shell_icon_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_icon_fuzzer.cpp
  LIBS platform_shell platform_user platform_gdi
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/dormant/fuzz-corpus/icon)
