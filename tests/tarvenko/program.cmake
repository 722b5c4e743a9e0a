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
