# Fuzz targets.
#
# vorlan_add_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] CORPUS <dir>
#                        [REPLAY_TEST <test-name>])
# A fuzz target defines LLVMFuzzerTestOneInput. In the fuzz build
# (VORLAN_FUZZ=ON, clang, scripts/fuzz) it becomes a libFuzzer program
# <name>. In the gcc builds it becomes <name>_replay, which runs every file
# of CORPUS through the same function, registered as the CTest test
# <name>_corpus (or REPLAY_TEST), so the corpus and every crash found stay
# tested. Each target lives in a tests/fuzz/<name>.cmake of its own.

option(VORLAN_FUZZ "Build the libFuzzer targets only (clang)" OFF)
set_property(GLOBAL PROPERTY VORLAN_FUZZ_TARGETS "")

function(vorlan_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;REPLAY_TEST" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    message(FATAL_ERROR "vorlan_add_fuzz_target(${name}): CORPUS is required")
  endif()
  if(VORLAN_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY VORLAN_FUZZ_TARGETS "${name}=${ARG_CORPUS}")
  elseif(VORLAN_BUILD_TESTS)
    set(test_name ${name}_corpus)
    if(ARG_REPLAY_TEST)
      set(test_name ${ARG_REPLAY_TEST})
    endif()
    add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME ${test_name} COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# Writes <build>/fuzz-targets.txt, one "name=corpus" a line, for scripts/fuzz.
function(vorlan_write_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY VORLAN_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
endfunction()
