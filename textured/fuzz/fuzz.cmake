# fuzz.cmake -- libFuzzer target over Kelvo2004's picture decoder (clang only).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TRILOGY_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
target_compile_options(kelvo2004_core PRIVATE -fsanitize=fuzzer-no-link)
add_executable(bmp_fuzz ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp)
target_link_libraries(bmp_fuzz PRIVATE kelvo2004_core)
target_compile_options(bmp_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(bmp_fuzz PRIVATE -fsanitize=fuzzer)
