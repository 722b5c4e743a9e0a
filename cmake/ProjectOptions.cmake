# Compiler settings for all project code.

if(VORLAN_FUZZ)
  # clang takes only UTF-8 literals, so the fuzz build keeps them UTF-8;
  # nothing a fuzz target checks depends on them.
  set(VORLAN_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(-Wall ${VORLAN_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
else()
  # Narrow string literals are Windows-1252, as every text in the project.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP1252>)
  add_compile_options(-Wall -Wextra -Werror)
endif()

if(VORLAN_SANITIZE)
  set(VORLAN_SANITIZER_FLAGS
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${VORLAN_SANITIZER_FLAGS})
  add_link_options(${VORLAN_SANITIZER_FLAGS})
endif()

# vorlan_loadable_library(<target> <version-script>)
# Links a shared library that exports only its C interface, so that
# dlclose really unloads it and runs its destructors.
function(vorlan_loadable_library target script)
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${script}" "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# Every module finds the platform layer and its sibling libraries in its
# own folder, and only there.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")
add_link_options("LINKER:--enable-new-dtags")
