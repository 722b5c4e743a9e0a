vorlan_add_gtest(settings_pages_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/vorlan/print/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_list_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_pages_test.cpp
  LIBS vorlan_settings vorlan_print vorlan_test_faulty_fs)
