vorlan_add_gtest(settings_sort_dialog_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/sort_dialog_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/host_window_test.cpp
  LIBS vorlan_settings vorlan_engine)
