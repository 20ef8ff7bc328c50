# core.cmake -- the platform layer in a page: the window on the canvas, keys from the
# page, the hand-back to the browser, the player thread as a fiber, Web Audio, message
# boxes on the page; the portable services (platform_portable) are the desktop's own.
# GL, fonts and the context come from platform/web/CMakeLists.txt.
include(${CMAKE_SOURCE_DIR}/cmake/EmbedResource.cmake)

add_library(platform STATIC
  ${platform_portable}
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sleep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yield.cpp
)
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform PUBLIC platform_resources)
# The page's test program runs the portable tests too.
set_property(GLOBAL PROPERTY TRILOGY_PORTABLE_TESTS ${platform_portable_tests})

set(TRILOGY_WEB_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/library.js)
# Every program of the page: its loop is put aside at each hand-back (ASYNCIFY; indirect
# calls stay instrumented, since the window procedures draw and swap), the music's
# thread is a fiber with a stack of its own, and the page calls back into the backend.
target_link_options(platform INTERFACE
  "--js-library=${TRILOGY_WEB_LIBRARY}"
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
  "SHELL:-s ASYNCIFY_IMPORTS=['trilogy_hand_back']"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_trilogy_web_key','_trilogy_web_activate']"
)
set_property(TARGET platform APPEND PROPERTY INTERFACE_LINK_DEPENDS ${TRILOGY_WEB_LIBRARY})

# GL 1.1 over WebGL, the context on the canvas and the baked fonts.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_BINARY_DIR}/web)
target_link_libraries(platform PUBLIC platform_web_gl)
