vorlan_add_xcb_gtest(vorlan_dormant_caption_frame_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/caption_frame_xcb.cpp
  LIBS vorlan_dormant)
