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

# The player thread's tests on their own, for the ThreadSanitizer build (./test builds
# it in build/tsan and the main test tree runs it).
if(TRILOGY_TESTS AND TRILOGY_TSAN)
  add_executable(music_thread_tests
    ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp
    ${CMAKE_SOURCE_DIR}/platform/audio_test.cpp
    ${CMAKE_SOURCE_DIR}/platform/thread_test.cpp)
  target_include_directories(music_thread_tests PRIVATE ${CMAKE_SOURCE_DIR}/edition3d)
  target_link_libraries(music_thread_tests PRIVATE prismat_music xm_writer SDL2::SDL2
                        GTest::gtest GTest::gtest_main)
  trilogy_embed_resource(music_thread_tests PROBE TEST ${CMAKE_SOURCE_DIR}/platform/audio.h)
  trilogy_embed_resource(music_thread_tests EMPTY TEST ${CMAKE_BINARY_DIR}/platform/embed_empty.bin)
  target_compile_definitions(music_thread_tests PRIVATE
    EMBED_PROBE_FILE="${CMAKE_SOURCE_DIR}/platform/audio.h")
endif()
if(TRILOGY_TESTS AND TRILOGY_TSAN_TESTS)
  add_test(NAME tsan.MusicThread COMMAND ${TRILOGY_TSAN_TESTS})
  set_tests_properties(tsan.MusicThread PROPERTIES LABELS tsan TIMEOUT 300
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
