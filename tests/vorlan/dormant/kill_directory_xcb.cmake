# The deletion question on the test run's X server.
vorlan_add_xcb_gtest(vorlan_dormant_kill_directory_xcb_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kill_directory_xcb.cpp
  LIBS vorlan_dormant)
