# Tests of the foundation library's services. The locale-dependent suites
# run under the German and the C locale (locale_fixture.h).
vorlan_add_gtest(vorlan_services_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/folder_tools_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/handles_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/identifiers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_operations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/temp_test.cpp
  LIBS vorlan_base)

vorlan_add_gtest(vorlan_services_decimal_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decimal_setting_test.cpp
  LIBS vorlan_base)

vorlan_add_gtest(vorlan_services_windows_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  LIBS vorlan_base)

vorlan_add_gtest(vorlan_services_mail_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapi_mail_test.cpp
  LIBS vorlan_base)

vorlan_add_xcb_gtest(vorlan_services_windows_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/password_dialog_xcb_test.cpp
  LIBS vorlan_base)

vorlan_add_gtest(vorlan_property_sheet_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ex_property_sheet_test.cpp
  LIBS vorlan_base)
