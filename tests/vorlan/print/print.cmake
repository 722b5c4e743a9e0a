vorlan_add_gtest(vorlan_print_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/print_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prn_file_test.cpp
  LIBS vorlan_print vorlan_test_faulty_fs)
