# Narrow workarounds for known compiler faults, applied to the files that
# trigger them and nowhere else. Included after every source folder.

# g++ 12 with optimisation reports -Wrestrict inside std::string's
# _M_replace for correct code: assigning a one-character literal
# (`text = "0"`) and "x" + std::string (the known false positive of GCC
# bug 105329). Only this warning is turned off, only for these files, only
# on g++ 12.
set(VORLAN_GCC12_RESTRICT_FILES
  platform/kernel/profile.cpp
  platform/kernel/temp.cpp
  platform/mfc/app.cpp
  platform/user/dialog_template.cpp
  platform/user/message_box.cpp
  platform/user/window.cpp
  vorlan/BASE_SOURCE/common_exec.cpp
  vorlan/BASE_SOURCE/common_special.cpp
  tests/platform/mfc/mfc_test.cpp
  tests/tarvenko/calculator_form_test.cpp
  tests/vorlan/BASE_SOURCE/strings_test.cpp
  tests/vorlan/engine/filters_test.cpp
  bench/tarvenko/table_rows_bench.cpp
)

# Every folder of the build: a source property holds only in the folder
# that defines the target using the file.
function(vorlan_all_folders folder out)
  set(result ${folder})
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    vorlan_all_folders(${child} below)
    list(APPEND result ${below})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  vorlan_all_folders(${PROJECT_SOURCE_DIR} folders)
  foreach(file IN LISTS VORLAN_GCC12_RESTRICT_FILES)
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${folders}
                 APPEND PROPERTY COMPILE_OPTIONS -Wno-restrict)
  endforeach()
endif()
