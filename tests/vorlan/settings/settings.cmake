vorlan_add_gtest(vorlan_settings_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/config_sets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_sort_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/embedded_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/field_changes_test.cpp
  LIBS vorlan_settings vorlan_print)

vorlan_add_gtest(settings_data_field_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_field_page_test.cpp
  LIBS vorlan_settings)

vorlan_add_gtest(settings_view_sort_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_sort_page_test.cpp
  LIBS vorlan_settings)
