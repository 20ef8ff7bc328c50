# audio_test.cmake -- tests of the wave-out device and the resources
target_sources(platform_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp)

# Two files embedded the way the build embeds the theme: one with bytes, one empty.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embed_empty.bin CONTENT "")
trilogy_embed_resource(platform_tests PROBE TEST ${CMAKE_CURRENT_LIST_DIR}/audio.h)
trilogy_embed_resource(platform_tests EMPTY TEST ${CMAKE_CURRENT_BINARY_DIR}/embed_empty.bin)
target_compile_definitions(platform_tests PRIVATE
  EMBED_PROBE_FILE="${CMAKE_CURRENT_LIST_DIR}/audio.h")
