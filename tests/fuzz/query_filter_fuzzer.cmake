vorlan_add_fuzz_target(query_filter_fuzzer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/query_filter_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tests/vorlan/query/query_fixture.cpp
  LIBS vorlan_query_cache
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/query/filter-fuzz-corpus)
