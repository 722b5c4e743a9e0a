vorlan_add_gtest(settings_filter_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_page_test.cpp
  LIBS vorlan_settings)
