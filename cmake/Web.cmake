# Web.cmake -- the web edition: prismat, Kelvo2004 and Kelvo compiled to WebAssembly over
# the web backend of the platform layer (emscripten; scripts/web-build drives it).
#
# The game data is made by the host's own build of the generators (compose_theme,
# make_pictures, the font baker), whose folder TRILOGY_HOST_TOOLS names: programs
# compiled here would be WebAssembly and could not run during the build.

set(TRILOGY_HOST_TOOLS "" CACHE PATH "bin folder of a host build holding the data generators")
foreach(tool compose_theme make_pictures)
  if(NOT EXISTS "${TRILOGY_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "The web edition needs the host's ${tool} in TRILOGY_HOST_TOOLS "
                        "(\"${TRILOGY_HOST_TOOLS}\"); scripts/web-build builds it")
  endif()
endforeach()
set(TRILOGY_TESTS OFF)
# The glyphs the web GL draws, baked by the host's FreeType (platform/web/CMakeLists.txt).
if(EXISTS "${TRILOGY_HOST_TOOLS}/fontbake")
  set(TRILOGY_FONTBAKE "${TRILOGY_HOST_TOOLS}/fontbake" CACHE FILEPATH "fontbake of a host build")
endif()

# prismat's title music, embedded as on the desktop.
include(${CMAKE_SOURCE_DIR}/cmake/GameData.cmake)
trilogy_compose_theme(${TRILOGY_HOST_TOOLS}/compose_theme)

# Kelvo2004's pictures go into the page's file system as its current folder.
set(picture_dir ${CMAKE_BINARY_DIR}/pictures)
trilogy_paint_pictures(${picture_dir} ${TRILOGY_HOST_TOOLS}/make_pictures)

add_subdirectory(platform)
# The editions link OpenGL by these names; in a page it is the backend's GL.
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_libraries(OpenGL::GL INTERFACE platform)
add_library(OpenGL::GLU INTERFACE IMPORTED)
target_link_libraries(OpenGL::GLU INTERFACE platform)

add_subdirectory(edition3d)
add_subdirectory(textured)
add_subdirectory(classic)

# Each program is NAME.js and NAME.wasm; the pages are written by scripts/web-build.
target_link_options(Kelvo2004 PRIVATE "SHELL:--preload-file ${picture_dir}@/")
foreach(game prismat Kelvo2004 Kelvo)
  set_target_properties(${game} PROPERTIES SUFFIX ".js")
endforeach()

# The web backend's own tests and the layer's portable ones, run in a page by
# tests/web/platform.test.js, over the GoogleTest sources Debian ships (package googletest).
set(gtest_src /usr/src/googletest/googletest)
if(EXISTS ${gtest_src}/src/gtest-all.cc)
  add_library(gtest_web STATIC ${gtest_src}/src/gtest-all.cc ${gtest_src}/src/gtest_main.cc)
  target_include_directories(gtest_web SYSTEM PUBLIC ${gtest_src}/include PRIVATE ${gtest_src})
  get_property(portable_tests GLOBAL PROPERTY TRILOGY_PORTABLE_TESTS)
  # web_test.cpp first: its first test needs a page in which no key was pressed yet.
  add_executable(platform_web_tests ${CMAKE_SOURCE_DIR}/platform/web/web_test.cpp ${portable_tests})
  target_link_libraries(platform_web_tests PRIVATE platform gtest_web)
  set_target_properties(platform_web_tests PROPERTIES SUFFIX ".js")
  # Its page, beside it: the games' page around the test program.
  set(NAME platform_web_tests)
  set(TITLE platform_web_tests)
  set(WIDTH 300)
  set(HEIGHT 150)
  set(KEYS "")
  configure_file(${CMAKE_SOURCE_DIR}/web/game.html.in ${CMAKE_BINARY_DIR}/bin/platform_web_tests.html @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/web/game.js ${CMAKE_BINARY_DIR}/bin/game.js COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/web/page.css ${CMAKE_BINARY_DIR}/bin/page.css COPYONLY)
endif()
