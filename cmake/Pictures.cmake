# Pictures.cmake -- Kelvo2004's six pictures, painted at build time by make_pictures.
#
#   trilogy_paint_pictures(<dir> <generator>)
#
# <generator> is the make_pictures target (desktop) or the host build's program (web).
# Sets the global properties KELVO2004_PICTURES (the files) and KELVO2004_PICTURE_DIR;
# the game reads them from its current directory.
function(trilogy_paint_pictures dir generator)
  set(files)
  foreach(name navy green black fon man шарик)
    list(APPEND files ${dir}/${name}.bmp)
  endforeach()
  add_custom_command(
    OUTPUT ${files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${generator} ${dir}
    DEPENDS ${generator}
    COMMENT "Painting Kelvo2004's pictures"
    VERBATIM)
  add_custom_target(kelvo2004_pictures DEPENDS ${files})
  set_property(GLOBAL PROPERTY KELVO2004_PICTURES ${files})
  set_property(GLOBAL PROPERTY KELVO2004_PICTURE_DIR ${dir})
endfunction()
