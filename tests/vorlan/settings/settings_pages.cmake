vorlan_add_gtest(settings_pages_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/vorlan/print/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_list_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_pages_test.cpp
  LIBS vorlan_settings vorlan_print vorlan_test_faulty_fs)
vorlan_add_xcb_gtest(settings_pages_xcb_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/vorlan/print/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_pages_xcb_test.cpp
  LIBS vorlan_settings vorlan_print)

# The calculation page keeps its switches in "vorlan.ini" beside the test
# programs: their tests take turns with it (the real-display ones also
# keep their display's lock).
set(lock_file "${CMAKE_CURRENT_BINARY_DIR}/settings_pages_test_lock.cmake")
file(WRITE "${lock_file}"
  "if(settings_pages_test_TESTS)\n"
  "  set_tests_properties(\${settings_pages_test_TESTS} PROPERTIES RESOURCE_LOCK vorlan_ini)\n"
  "endif()\n")
foreach(kind bare wm)
  file(APPEND "${lock_file}"
    "if(settings_pages_xcb_test_${kind}_TESTS)\n"
    "  set_tests_properties(\${settings_pages_xcb_test_${kind}_TESTS} PROPERTIES\n"
    "    RESOURCE_LOCK \"vorlan_x_display_${kind};vorlan_ini\")\n"
    "endif()\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lock_file}")
