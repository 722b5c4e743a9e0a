vorlan_add_xcb_gtest(vorlan_dormant_touch_window_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_window_xcb.cpp
  LIBS vorlan_dormant)
