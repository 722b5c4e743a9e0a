# Workarounds for known compiler faults.
#
# g++ 12 with optimisation reports -Wrestrict inside std::string's
# _M_replace for correct code: assigning a short literal (`text = "0"`) and
# "x" + std::string (the known false positive of GCC bug 105329). It hits
# ordinary string code all over the project at -O3, so on g++ 12 only this
# one warning is off; every other warning stays an error, and overlapping
# copies that it would report are caught at run time by the sanitizer build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
