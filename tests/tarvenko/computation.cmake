# Tests of the wage-tax computation.

add_library(tarvenko_wagetax_cases STATIC ${CMAKE_CURRENT_LIST_DIR}/wagetax_cases.cpp)
target_link_libraries(tarvenko_wagetax_cases PUBLIC tarvenko_computation)
target_include_directories(tarvenko_wagetax_cases PUBLIC ${PROJECT_SOURCE_DIR})

# The official cases, as one CTest test named wagetax_official.
add_executable(tarvenko_wagetax_official_test ${CMAKE_CURRENT_LIST_DIR}/wagetax_official_test.cpp)
target_link_libraries(tarvenko_wagetax_official_test PRIVATE
  vorlan_test_support tarvenko_wagetax_cases GTest::gtest)
add_test(NAME wagetax_official COMMAND tarvenko_wagetax_official_test)
set_tests_properties(wagetax_official PROPERTIES
  ENVIRONMENT "VORLAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
  TIMEOUT 300)

vorlan_add_gtest(tarvenko_computation_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/steuer_rundung_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/steuer_berechnung_test.cpp
  LIBS tarvenko_wagetax_cases)
