# Test helpers.
#
# vorlan_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# Builds a GoogleTest program with the project's test main (which gives
# every test process its own XDG_CONFIG_HOME and TMPDIR) and registers each
# of its tests with CTest.
#
# vorlan_add_xcb_gtest(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# The same for real-display tests (tests/support/x_display.h): the program
# runs on Qt's xcb platform and each test is registered twice, as
# <Test>.bare on the X server without a window manager and <Test>.wm on the
# one with a window manager (scripts/services starts both and exports
# VORLAN_TEST_DISPLAY and VORLAN_TEST_DISPLAY_WM). The tests of one display
# hold a resource lock, so they never share its pointer and focus.

if(VORLAN_BUILD_TESTS OR VORLAN_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(vorlan_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vorlan_test_support ${ARG_LIBS}
                        GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued property into separate
  # arguments, so the environment is set by a file that CTest reads after
  # the discovered tests (their names are in ${name}_TESTS).
  set(env "QT_QPA_PLATFORM=offscreen" "VORLAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" ${ARG_ENV})
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

function(vorlan_add_xcb_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vorlan_x_display vorlan_test_support ${ARG_LIBS}
                        GTest::gtest GTest::gmock)
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}" "")
  foreach(kind bare wm)
    gtest_discover_tests(${name}
      TEST_SUFFIX ".${kind}"
      TEST_LIST ${name}_${kind}_TESTS
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300)
    set(env "QT_QPA_PLATFORM=xcb" "VORLAN_TEST_DISPLAY_KIND=${kind}"
        "VORLAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" ${ARG_ENV})
    # libxkbcommon-x11, which the xcb platform loads, hands strndup() buffers
    # that end without a terminator; strict_string_checks reports that as an
    # overflow, so it is off for these tests.
    file(APPEND "${env_file}"
      "if(${name}_${kind}_TESTS)\n"
      "  set_tests_properties(\${${name}_${kind}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==]\n"
      "    ENVIRONMENT_MODIFICATION [==[ASAN_OPTIONS=string_append::strict_string_checks=0]==]\n"
      "    RESOURCE_LOCK vorlan_x_display_${kind})\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
