# Stand-ins for the outside Photo CD library, each in a folder of its own:
# a whole one and one without an entry point.
foreach(kind whole partial)
  add_library(pcd_stand_in_${kind} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/photo_cd_stand_in.cpp)
  target_include_directories(pcd_stand_in_${kind} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(pcd_stand_in_${kind} PROPERTIES OUTPUT_NAME pcdlib32
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/photo_cd_${kind})
  add_dependencies(vorlan_dormant_photo_cd_test pcd_stand_in_${kind})
endforeach()
target_compile_definitions(pcd_stand_in_partial PRIVATE STAND_IN_WITHOUT_SET_PALETTE)
target_compile_definitions(vorlan_dormant_photo_cd_test PRIVATE
  PHOTO_CD_WHOLE="${CMAKE_CURRENT_BINARY_DIR}/photo_cd_whole"
  PHOTO_CD_PARTIAL="${CMAKE_CURRENT_BINARY_DIR}/photo_cd_partial")
