vorlan_add_gtest(print_settings_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layout_list_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/print_setup_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_print_page_test.cpp
  LIBS vorlan_print vorlan_settings vorlan_test_faulty_fs)

vorlan_add_xcb_gtest(print_settings_xcb_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/print_settings_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/print_settings_xcb_test.cpp
  LIBS vorlan_print vorlan_settings)
