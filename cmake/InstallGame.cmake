# InstallGame.cmake -- installs a game with its desktop integration
#
#   trilogy_install_game(<target>
#                        DESKTOP <entry.desktop> MANUAL <page.6> METAINFO <id.metainfo.xml.in>
#                        [ICON <name>] [DATA <file>...])
#
# Installs, below the install prefix (FHS and XDG layout, every path relative to it, so
# that `cmake --install --prefix P` and the package both work):
#   - the program in the games directory: games/ below a system prefix (/usr, /usr/local,
#     or one ending in /usr, as cpack's), bin/ below any other (see below);
#   - the desktop entry in share/applications/;
#   - the icon <name> (default: the target in lower case), drawn at build time by
#     draw_icons, as share/icons/hicolor/NxN/apps/<name>.png for N = 48, 64, 128, 256;
#   - the manual page in share/man/man<section>/, the section taken from its suffix;
#   - the AppStream metainfo in share/metainfo/, its @VARIABLES@ filled in (the package's
#     version and date, the address of the screenshots).
# A game that reads DATA files from its current directory gets them in
# share/trilogy/<name>/; the program itself then goes to libexec/trilogy/, and the games
# directory holds a launcher of the same name that changes to the data directory first,
# found from the launcher's own place so that any prefix works.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(TRILOGY_ICON_SIZES 48 64 128 256)
set(TRILOGY_PACKAGE_DIR trilogy)  # below share/ and libexec/
set(_trilogy_install_dir ${CMAKE_CURRENT_LIST_DIR})

# Debian keeps games in games/ beside bin/: /usr/games and /usr/local/games are on every
# Debian user's PATH. A prefix of one's own (~/.local) has only its bin/ there, so a game
# goes to bin/ below it. The choice is made when installing, from the prefix given then,
# so that one build serves the package (cpack installs below a staging .../usr) and
# `cmake --install --prefix ~/.local`. The rules of the games name the directory as
# TRILOGY_GAMES_DEST, ${TRILOGY_GAMES_DIR} left for the install script to expand.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"/usr/?$|^/usr/local/?$\")
    set(TRILOGY_GAMES_DIR games)
  else()
    set(TRILOGY_GAMES_DIR ${CMAKE_INSTALL_BINDIR})
  endif()")
set(TRILOGY_GAMES_DEST "\${TRILOGY_GAMES_DIR}")

# trilogy_install_gzipped(<file> <subdir> <destination>) -- installs the file compressed
# as Debian wants manual pages and changelogs, made in <subdir> of the build directory.
function(trilogy_install_gzipped file subdir destination)
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${file}" NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${subdir}/${name}.gz)
  # -n keeps the name and time out of the archive, so that the same file gives the
  # same bytes.
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${subdir}
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" sh ${input} ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "${subdir}_${name}" stem)
  add_custom_target(${stem} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()

# trilogy_install_manual(<page.N>) -- installs a manual page, compressed, in
# share/man/manN/.
function(trilogy_install_manual page)
  get_filename_component(suffix "${page}" LAST_EXT)
  string(SUBSTRING "${suffix}" 1 -1 section)
  trilogy_install_gzipped(${page} man ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

function(trilogy_install_game target)
  cmake_parse_arguments(PARSE_ARGV 1 GAME "" "DESKTOP;MANUAL;METAINFO;ICON" "DATA")
  if(GAME_UNPARSED_ARGUMENTS OR NOT GAME_DESKTOP OR NOT GAME_MANUAL OR NOT GAME_METAINFO)
    message(FATAL_ERROR "trilogy_install_game(${target} DESKTOP <file> MANUAL <file> "
                        "METAINFO <file> [ICON <name>] [DATA <file>...]): "
                        "${GAME_UNPARSED_ARGUMENTS}")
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
  get_filename_component(metainfo "${GAME_METAINFO}" NAME_WLE)
  configure_file(${GAME_METAINFO} metainfo/${metainfo} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/metainfo/${metainfo}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  if(NOT GAME_DATA)
    install(TARGETS ${target} RUNTIME DESTINATION ${TRILOGY_GAMES_DEST})
    return()
  endif()

  set(data_dir ${CMAKE_INSTALL_DATADIR}/${TRILOGY_PACKAGE_DIR}/${name})
  set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/${TRILOGY_PACKAGE_DIR})
  install(FILES ${GAME_DATA} DESTINATION ${data_dir})
  install(TARGETS ${target} RUNTIME DESTINATION ${program_dir})
  # The launcher reaches both by relative paths, fixed here: the same from games/ as from
  # bin/, so the one launcher serves either place.
  foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR CMAKE_INSTALL_LIBEXECDIR)
    if(IS_ABSOLUTE "${${dir}}")
      message(FATAL_ERROR "trilogy_install_game: ${dir} must be relative to the prefix")
    endif()
  endforeach()
  foreach(from IN ITEMS games ${CMAKE_INSTALL_BINDIR})
    file(RELATIVE_PATH to_data /prefix/${from} /prefix/${data_dir})
    file(RELATIVE_PATH to_program /prefix/${from} /prefix/${program_dir}/${target})
    if(DEFINED LAUNCH_TO_DATA AND NOT "${LAUNCH_TO_DATA}|${LAUNCH_TO_PROGRAM}" STREQUAL
                                      "${to_data}|${to_program}")
      message(FATAL_ERROR "trilogy_install_game: CMAKE_INSTALL_BINDIR (${CMAKE_INSTALL_BINDIR}) "
                          "must lie as deep below the prefix as games/")
    endif()
    set(LAUNCH_TO_DATA ${to_data})
    set(LAUNCH_TO_PROGRAM ${to_program})
  endforeach()
  set(LAUNCH_NAME ${target})
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/launchers/${target})
  configure_file(${_trilogy_install_dir}/launcher.sh.in ${launcher} @ONLY)
  install(PROGRAMS ${launcher} DESTINATION ${TRILOGY_GAMES_DEST})
endfunction()
