# The one-page print-outs: settings record, page metrics and printing to
# PDF, text layout; the settings dialog through the responder and on the
# real display.
vorlan_add_gtest(vorlan_dormant_printout_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/printout_tests.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/gdi/gdi_test_support.cpp
  LIBS vorlan_dormant)
vorlan_add_gtest(vorlan_dormant_print_dialog_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/print_dialog_tests.cpp
  LIBS vorlan_dormant
  ENV LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8)
vorlan_add_xcb_gtest(vorlan_dormant_print_dialog_xcb_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/print_dialog_xcb_tests.cpp
  LIBS vorlan_dormant)
