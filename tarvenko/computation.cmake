# The wage-tax computation: a pure library that the calculator's dialog and
# its worker thread use.
add_library(tarvenko_computation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/steuer_berechnung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steuer_einmalzahlung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steuer_rundung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steuer_tabellen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steuer_tarif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steuer_vorsorge.cpp
)
target_include_directories(tarvenko_computation PUBLIC ${PROJECT_SOURCE_DIR})
# The tax rules are defined on separately rounded products and sums; a
# fused multiply-add would change results.
target_compile_options(tarvenko_computation PRIVATE -ffp-contract=off)
