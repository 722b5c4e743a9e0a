vorlan_add_gtest(vorlan_print_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/print_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prn_file_test.cpp
  LIBS vorlan_print vorlan_test_faulty_fs)
vorlan_add_gtest(preview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_test.cpp ${CMAKE_CURRENT_LIST_DIR}/print_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/gdi/gdi_test_support.cpp
  LIBS vorlan_print vorlan_test_faulty_fs)
vorlan_add_xcb_gtest(preview_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_xcb_test.cpp ${CMAKE_CURRENT_LIST_DIR}/print_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/gdi/gdi_test_support.cpp
  LIBS vorlan_print vorlan_test_faulty_fs)
