vorlan_add_gtest(settings_password_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/password_dialog_test.cpp
  LIBS vorlan_settings)
