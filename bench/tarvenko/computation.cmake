# Benchmark of the wage-tax computation (computations per second).
add_executable(tarvenko_computation_bench ${CMAKE_CURRENT_LIST_DIR}/steuer_berechnung_bench.cpp)
target_link_libraries(tarvenko_computation_bench PRIVATE tarvenko_computation benchmark::benchmark)
