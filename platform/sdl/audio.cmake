# audio.cmake -- the desktop backend's wave-out device; the compiled-in resources are
# platform_resources
include(${CMAKE_SOURCE_DIR}/cmake/EmbedResource.cmake)
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/audio.cpp)
# dlopen, to quiet alsa-lib (audio.cpp)
target_link_libraries(platform PRIVATE ${CMAKE_DL_LIBS})
