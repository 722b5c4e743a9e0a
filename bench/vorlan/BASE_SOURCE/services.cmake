# Benchmarks of the foundation library's services: the text routines that
# run once per table cell or record.
add_executable(vorlan_base_format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(vorlan_base_format_bench PRIVATE vorlan_base benchmark::benchmark)
