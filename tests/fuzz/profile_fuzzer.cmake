vorlan_add_fuzz_target(profile_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_fuzzer.cpp
  LIBS platform_kernel
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/profile/fuzz-corpus)
