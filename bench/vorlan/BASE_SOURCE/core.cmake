# Benchmarks of the foundation library's core.
add_executable(vorlan_base_mtree_bench ${CMAKE_CURRENT_LIST_DIR}/mtree_bench.cpp)
target_link_libraries(vorlan_base_mtree_bench PRIVATE vorlan_base benchmark::benchmark)
add_executable(vorlan_base_strings_bench ${CMAKE_CURRENT_LIST_DIR}/strings_bench.cpp)
target_link_libraries(vorlan_base_strings_bench PRIVATE vorlan_base benchmark::benchmark)
