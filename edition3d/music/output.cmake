# output.cmake -- wave output, the player thread and the player interface
target_sources(prismat_music_output PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player.cpp)
if(TRILOGY_TESTS)
  target_sources(prismat_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp)
  target_link_libraries(prismat_tests PRIVATE prismat_music)
  if(TARGET xm_writer)
    target_link_libraries(prismat_tests PRIVATE xm_writer)
  endif()
endif()
