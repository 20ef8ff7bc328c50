# Fuzz.cmake -- libFuzzer targets (clang only; scripts/fuzz sets the build up).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TRILOGY_FUZZ needs clang (CC=clang CXX=clang++)")
endif()

# trilogy_fuzz_target(NAME SOURCE LIBRARY): a fuzzer over LIBRARY, which gets the coverage
# instrumentation too.
function(trilogy_fuzz_target name source library)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
