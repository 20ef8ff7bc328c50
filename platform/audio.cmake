# audio.cmake -- the wave-out device and the program's compiled-in resources
include(${CMAKE_SOURCE_DIR}/cmake/EmbedResource.cmake)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)
