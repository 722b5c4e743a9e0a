# Compiler settings for all project code.

# Narrow string literals are Windows-1252, as every text in the project.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP1252>)
add_compile_options(-Wall -Wextra -Werror)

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
