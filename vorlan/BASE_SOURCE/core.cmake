# Core of the foundation library: files, serialised forms, string lists,
# containers and the order-statistic tree.
list(APPEND VORLAN_BASE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/basefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/btmbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bufstream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cookie_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dib_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirscanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fileex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filesystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handle_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hashtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mystring_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_text.cpp
)
list(APPEND VORLAN_BASE_LIBS platform_kernel platform_user)
