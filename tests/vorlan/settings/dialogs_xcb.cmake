vorlan_add_xcb_gtest(settings_dialogs_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_xcb_test.cpp
  LIBS vorlan_settings vorlan_engine)
