# fuzz.cmake -- libFuzzer target over Kelvo2004's picture decoder.
trilogy_fuzz_target(bmp_fuzz ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp kelvo2004_core)
