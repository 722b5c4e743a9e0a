# Benchmarks of the calculator program.
add_executable(tarvenko_program_bench
  ${CMAKE_CURRENT_LIST_DIR}/table_rows_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_fill_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_main.cpp
  ${PROJECT_SOURCE_DIR}/tests/tarvenko/dialog_driver.cpp)
target_link_libraries(tarvenko_program_bench PRIVATE tarvenko_program benchmark::benchmark)
