vorlan_add_gtest(settings_pages_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/vorlan/print/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_list_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_pages_test.cpp
  LIBS vorlan_settings vorlan_print vorlan_test_faulty_fs)
# The calculation page keeps its switches in "vorlan.ini" beside the test
# program: the tests of this program take turns with it.
set(lock_file "${CMAKE_CURRENT_BINARY_DIR}/settings_pages_test_lock.cmake")
file(WRITE "${lock_file}"
  "if(settings_pages_test_TESTS)\n"
  "  set_tests_properties(\${settings_pages_test_TESTS} PROPERTIES RESOURCE_LOCK vorlan_ini)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lock_file}")

vorlan_add_xcb_gtest(settings_pages_xcb_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/vorlan/print/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_xcb_test.cpp
  LIBS vorlan_settings vorlan_print)
