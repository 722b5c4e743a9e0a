# The calculation page compiles and tests scripts with the query language.
target_link_libraries(vorlan_settings PUBLIC vorlan_query_cache)
