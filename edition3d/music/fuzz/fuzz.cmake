# fuzz.cmake -- libFuzzer target over the loader, engine and mixer.
# The loader, engine and mixer are the core: no sound device is involved.
trilogy_fuzz_target(music_fuzz ${CMAKE_CURRENT_LIST_DIR}/music_fuzz.cpp prismat_music_core)
if(TARGET xm_writer)
  add_executable(music_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
  target_link_libraries(music_fuzz_seeds PRIVATE xm_writer)
endif()
