# fuzz.cmake -- libFuzzer target over the loader, engine and mixer (clang only).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TRILOGY_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
# The loader, engine and mixer are the core: no sound device is involved.
target_compile_options(prismat_music_core PRIVATE -fsanitize=fuzzer-no-link)
add_executable(music_fuzz ${CMAKE_CURRENT_LIST_DIR}/music_fuzz.cpp)
target_link_libraries(music_fuzz PRIVATE prismat_music_core)
target_compile_options(music_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(music_fuzz PRIVATE -fsanitize=fuzzer)
if(TARGET xm_writer)
  add_executable(music_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
  target_link_libraries(music_fuzz_seeds PRIVATE xm_writer)
endif()
