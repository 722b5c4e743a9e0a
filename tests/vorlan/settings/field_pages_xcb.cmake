vorlan_add_xcb_gtest(settings_field_pages_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/field_pages_xcb_test.cpp
  LIBS vorlan_settings vorlan_engine)
