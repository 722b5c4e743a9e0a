# Tests of the foundation library's core.
vorlan_add_gtest(vorlan_base_containers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/containers_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_mtree_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mtree_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_strings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_serialize_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serialize_test.cpp
  LIBS vorlan_base platform_owl)
vorlan_add_gtest(vorlan_base_memfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memfile_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_cookie_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cookie_list_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_dirscanner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dirscanner_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_fileex_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileex_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_handle_io_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handle_io_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_bufstream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bufstream_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_dib_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_window_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_text_test.cpp
  LIBS vorlan_base)
vorlan_add_gtest(vorlan_base_filesystem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filesystem_test.cpp
  LIBS vorlan_base vorlan_test_faulty_fs)
