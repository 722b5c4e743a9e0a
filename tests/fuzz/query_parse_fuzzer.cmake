vorlan_add_fuzz_target(query_parse_fuzzer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/query_parse_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tests/vorlan/query/case_environment.cpp
  LIBS vorlan_query
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/query/fuzz-corpus
  REPLAY_TEST query_fuzz_corpus)
