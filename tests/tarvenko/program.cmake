# Tests of the calculator program.
vorlan_add_gtest(tarvenko_routines_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/string_tokenizer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/number_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/date_routines_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_command_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/calculator_form_test.cpp
  LIBS tarvenko_program)

vorlan_add_gtest(tarvenko_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_resources_test.cpp
  LIBS tarvenko_program)

# Stand-ins for the database library: complete, and lacking one export.
foreach(variant complete without_set_data)
  add_library(fake_vorlan_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_vorlan/fake_vorlan.cpp)
  vorlan_loadable_library(fake_vorlan_${variant} ${CMAKE_CURRENT_LIST_DIR}/fake_vorlan/fake_vorlan.map)
  set_target_properties(fake_vorlan_${variant} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_vorlan_${variant})
endforeach()
target_compile_definitions(fake_vorlan_without_set_data PRIVATE FAKE_VORLAN_WITHOUT_SET_DATA)

# A stand-in that records the table transfer's calls.
add_library(fake_vorlan_recording SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_vorlan/fake_vorlan.cpp
            ${CMAKE_CURRENT_LIST_DIR}/fake_vorlan/recording.cpp)
vorlan_loadable_library(fake_vorlan_recording ${CMAKE_CURRENT_LIST_DIR}/fake_vorlan/fake_vorlan.map)
set_target_properties(fake_vorlan_recording PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_vorlan_recording)
target_compile_definitions(fake_vorlan_recording PRIVATE FAKE_VORLAN_RECORDING VORLAN_BUILDING_LIBRARY)
target_include_directories(fake_vorlan_recording PRIVATE ${PROJECT_SOURCE_DIR})

vorlan_add_gtest(tarvenko_library_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vorlan_library_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_info_test.cpp
  LIBS tarvenko_program)
add_dependencies(tarvenko_library_test fake_vorlan_complete fake_vorlan_without_set_data vorlan)
target_compile_definitions(tarvenko_library_test PRIVATE
  VORLAN_LIBRARY="$<TARGET_FILE:vorlan>"
  FAKE_VORLAN_COMPLETE="$<TARGET_FILE:fake_vorlan_complete>"
  FAKE_VORLAN_WITHOUT_SET_DATA="$<TARGET_FILE:fake_vorlan_without_set_data>")

vorlan_add_gtest(tarvenko_dialog_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_ctrl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_driver.cpp
  LIBS tarvenko_program)

# Not a test: makes the README's picture (scripts/calculator-screenshot).
add_executable(tarvenko_screenshot
  ${CMAKE_CURRENT_LIST_DIR}/calculator_screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_driver.cpp)
target_link_libraries(tarvenko_screenshot PRIVATE tarvenko_program)

vorlan_add_xcb_gtest(tarvenko_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calculator_xcb_test.cpp
  LIBS tarvenko_program)
add_dependencies(tarvenko_xcb_test tarvenko)
target_compile_definitions(tarvenko_xcb_test PRIVATE TARVENKO_PROGRAM="$<TARGET_FILE:tarvenko>"
  VORLAN_LIBRARY="$<TARGET_FILE:vorlan>" STANDARD_DBD="$<TARGET_FILE_DIR:vorlan>/Standard.dbd")
add_dependencies(tarvenko_xcb_test vorlan standard_dbd)

vorlan_add_gtest(tarvenko_start_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_start_test.cpp
  LIBS tarvenko_program)
add_dependencies(tarvenko_start_test tarvenko)
target_compile_definitions(tarvenko_start_test PRIVATE TARVENKO_PROGRAM="$<TARGET_FILE:tarvenko>")

vorlan_add_gtest(tarvenko_table_print_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/table_print_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_driver.cpp
  LIBS tarvenko_program)
add_dependencies(tarvenko_table_print_test vorlan standard_dbd fake_vorlan_recording)
target_compile_definitions(tarvenko_table_print_test PRIVATE
  FAKE_VORLAN_RECORDING="$<TARGET_FILE:fake_vorlan_recording>"
  VORLAN_LIBRARY="$<TARGET_FILE:vorlan>"
  STANDARD_DBD="$<TARGET_FILE_DIR:vorlan>/Standard.dbd")

# "Exportieren" through the real exchange library's wizard into SQLite.
vorlan_add_gtest(tarvenko_table_export_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/table_export_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_driver.cpp
  LIBS tarvenko_program vorlan_test_odbc sqlite3)
add_dependencies(tarvenko_table_export_test vorlan kelmora standard_dbd)
target_compile_definitions(tarvenko_table_export_test PRIVATE
  VORLAN_LIBRARY="$<TARGET_FILE:vorlan>" KELMORA_LIBRARY="$<TARGET_FILE:kelmora>"
  STANDARD_DBD="$<TARGET_FILE_DIR:vorlan>/Standard.dbd")
vorlan_add_xcb_gtest(tarvenko_table_export_xcb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_export_xcb_test.cpp
  LIBS tarvenko_program vorlan_test_odbc)
add_dependencies(tarvenko_table_export_xcb_test vorlan kelmora standard_dbd)
target_compile_definitions(tarvenko_table_export_xcb_test PRIVATE
  VORLAN_LIBRARY="$<TARGET_FILE:vorlan>" KELMORA_LIBRARY="$<TARGET_FILE:kelmora>"
  STANDARD_DBD="$<TARGET_FILE_DIR:vorlan>/Standard.dbd")
