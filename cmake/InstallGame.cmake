# InstallGame.cmake -- installs a game with its desktop integration
#
#   trilogy_install_game(<target>
#                        DESKTOP <entry.desktop> MANUAL <page.6> [ICON <name>]
#                        [DATA <file>...])
#
# Installs, below the install prefix (FHS and XDG layout, every path relative to it, so
# that `cmake --install --prefix P` and the package both work):
#   - the program in bin/;
#   - the desktop entry in share/applications/;
#   - the icon <name> (default: the target in lower case), drawn at build time by
#     draw_icons, as share/icons/hicolor/NxN/apps/<name>.png for N = 48, 64, 128, 256;
#   - the manual page in share/man/man<section>/, the section taken from its suffix.
# A game that reads DATA files from its current directory gets them in
# share/trilogy/<name>/; the program itself then goes to libexec/trilogy/, and bin/ holds
# a launcher of the same name that changes to the data directory first, found from the
# launcher's own place so that any prefix works.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(TRILOGY_ICON_SIZES 48 64 128 256)
set(TRILOGY_PACKAGE_DIR trilogy)  # below share/ and libexec/
set(_trilogy_install_dir ${CMAKE_CURRENT_LIST_DIR})

# trilogy_install_manual(<page.N>) -- installs a manual page, compressed as Debian
# wants it, in share/man/manN/.
function(trilogy_install_manual page)
  get_filename_component(input "${page}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(file "${page}" NAME)
  get_filename_component(suffix "${page}" LAST_EXT)
  string(SUBSTRING "${suffix}" 1 -1 section)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${file}.gz)
  # -n keeps the name and time out of the archive, so that the same page gives the
  # same bytes.
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" sh ${input} ${output}
    DEPENDS ${input}
    COMMENT "Compressing the manual page ${file}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "manual_${file}" stem)
  add_custom_target(${stem} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

function(trilogy_install_game target)
  cmake_parse_arguments(PARSE_ARGV 1 GAME "" "DESKTOP;MANUAL;ICON" "DATA")
  if(GAME_UNPARSED_ARGUMENTS OR NOT GAME_DESKTOP OR NOT GAME_MANUAL)
    message(FATAL_ERROR "trilogy_install_game(${target} DESKTOP <file> MANUAL <file> "
                        "[ICON <name>] [DATA <file>...]): ${GAME_UNPARSED_ARGUMENTS}")
  endif()
  string(TOLOWER "${target}" name)
  if(NOT GAME_ICON)
    set(GAME_ICON ${name})
  endif()

  # The icon, drawn into the build tree at every size.
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icon_files)
  foreach(size IN LISTS TRILOGY_ICON_SIZES)
    list(APPEND icon_files ${icon_dir}/${size}x${size}/${GAME_ICON}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND draw_icons ${GAME_ICON} ${icon_dir}
    DEPENDS draw_icons
    COMMENT "Drawing the icon ${GAME_ICON}"
    VERBATIM)
  add_custom_target(${target}_icon ALL DEPENDS ${icon_files})
  foreach(size IN LISTS TRILOGY_ICON_SIZES)
    install(FILES ${icon_dir}/${size}x${size}/${GAME_ICON}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  install(FILES ${GAME_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  trilogy_install_manual(${GAME_MANUAL})

  if(NOT GAME_DATA)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    return()
  endif()

  set(data_dir ${CMAKE_INSTALL_DATADIR}/${TRILOGY_PACKAGE_DIR}/${name})
  set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/${TRILOGY_PACKAGE_DIR})
  install(FILES ${GAME_DATA} DESTINATION ${data_dir})
  install(TARGETS ${target} RUNTIME DESTINATION ${program_dir})
  # The launcher reaches both from bin/ by relative paths, fixed here.
  foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR CMAKE_INSTALL_LIBEXECDIR)
    if(IS_ABSOLUTE "${${dir}}")
      message(FATAL_ERROR "trilogy_install_game: ${dir} must be relative to the prefix")
    endif()
  endforeach()
  file(RELATIVE_PATH LAUNCH_TO_DATA /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${data_dir})
  file(RELATIVE_PATH LAUNCH_TO_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${program_dir}/${target})
  set(LAUNCH_NAME ${target})
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/launchers/${target})
  configure_file(${_trilogy_install_dir}/launcher.sh.in ${launcher} @ONLY)
  install(PROGRAMS ${launcher} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
