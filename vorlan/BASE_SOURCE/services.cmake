# Services of the foundation library: paths, temporary files, formatting,
# Win32 handles and error texts, system information, help and program
# execution, identifiers, shell operations, window and list routines,
# message pumps, common dialogs, the password dialog and Simple MAPI mail.
list(APPEND VORLAN_BASE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/common_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_exec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_ids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_special.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_temp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ex_property_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapi_mail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recent_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file_lines.cpp
)
list(APPEND VORLAN_BASE_LIBS
  platform_kernel platform_user platform_gdi platform_comdlg platform_shell platform_help
  platform_mapi platform_owl)
