# core.cmake -- the player's core: file layer, loader, engine, effects, mixer.
target_sources(prismat_music_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp)

if(TRILOGY_TESTS)
  target_sources(prismat_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/modfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer_test.cpp)
  target_link_libraries(prismat_tests PRIVATE prismat_music)
  if(TARGET xm_writer)
    target_link_libraries(prismat_tests PRIVATE xm_writer)
  endif()
  # The composed theme, played through the whole core by the mixer tests.
  if(TARGET prismat_theme)
    add_dependencies(prismat_tests prismat_theme)
    target_compile_definitions(prismat_tests PRIVATE MUSIC_CORE_THEME_XM="${PRISMAT_THEME_XM}")
  endif()
endif()
