vorlan_add_xcb_gtest(settings_filter_page_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_page_xcb_test.cpp
  LIBS vorlan_interface)
