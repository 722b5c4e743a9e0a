vorlan_add_gtest(print_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_units_test.cpp ${CMAKE_CURRENT_LIST_DIR}/printout_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/print_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/gdi/gdi_test_support.cpp
  LIBS vorlan_print vorlan_test_faulty_fs)
