# GameData.cmake -- the game data made at build time by our generators: prismat's title
# music (compose_theme) and Kelvo2004's six pictures (make_pictures). A generator is the
# tool's target (desktop build) or the host build's program (web build).
#
#   trilogy_compose_theme(<generator>)
#   trilogy_paint_pictures(<dir> <generator>)

# Writes generated/theme.xm and sets PRISMAT_THEME_XM (a cache entry and a global property)
# for embedding as the resource "TITLE" of type "ZZZ".
function(trilogy_compose_theme generator)
  set(theme_xm ${CMAKE_BINARY_DIR}/generated/theme.xm)
  add_custom_command(
    OUTPUT ${theme_xm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${generator} ${theme_xm}
    DEPENDS ${generator}
    COMMENT "Composing the title music"
    VERBATIM)
  add_custom_target(prismat_theme DEPENDS ${theme_xm})
  set(PRISMAT_THEME_XM ${theme_xm} CACHE INTERNAL "Path of the composed title music")
  set_property(GLOBAL PROPERTY PRISMAT_THEME_XM ${theme_xm})
endfunction()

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
