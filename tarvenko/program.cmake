# The calculator program: its routines as a library (so tests and the
# benchmark link them) and the executable.
add_library(tarvenko_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/string_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browser_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calculator_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_points.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vorlan_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jorvel_link_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/einkommensteuer_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calc_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/einkommensteuer_app.cpp
)
target_include_directories(tarvenko_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarvenko_program PUBLIC tarvenko_computation platform_kernel platform_user platform_gdi platform_mfc platform_shell)

# The program: the application object and main.
add_executable(tarvenko ${CMAKE_CURRENT_LIST_DIR}/tarvenko_main.cpp)
target_link_libraries(tarvenko PRIVATE tarvenko_program)
