# Filters of the record selection are query texts.
target_link_libraries(vorlan_print PUBLIC vorlan_query_cache)
