# Test helpers.
#
# vorlan_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# Builds a GoogleTest program with the project's test main (which gives
# every test process its own XDG_CONFIG_HOME and TMPDIR) and registers each
# of its tests with CTest.

if(VORLAN_BUILD_TESTS OR VORLAN_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(vorlan_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vorlan_test_support ${ARG_LIBS}
                        GTest::gtest GTest::gmock)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORLAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;${ARG_ENV}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props} TIMEOUT 300)
endfunction()
