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
  ${CMAKE_CURRENT_LIST_DIR}/table_database.cpp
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

# "Standard.dbd" beside the program, made through the database library.
if(TARGET vorlan_interface)
  add_executable(make_standard_dbd ${CMAKE_CURRENT_LIST_DIR}/make_standard_dbd.cpp)
  target_include_directories(make_standard_dbd PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(make_standard_dbd PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vorlan_interface>" platform_user)
  set_target_properties(make_standard_dbd PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  target_link_options(make_standard_dbd PRIVATE "-Wl,-rpath,${CMAKE_BINARY_DIR}/out")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/out/Standard.dbd
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tools/config
            $<TARGET_FILE:make_standard_dbd> ${CMAKE_BINARY_DIR}/out/Standard.dbd
    DEPENDS make_standard_dbd
    COMMENT "Making Standard.dbd")
  add_custom_target(standard_dbd ALL DEPENDS ${CMAKE_BINARY_DIR}/out/Standard.dbd)
  add_dependencies(tarvenko standard_dbd)
endif()
