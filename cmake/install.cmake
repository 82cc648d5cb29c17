# What `cmake --install` puts where (GNUInstallDirs), and the Debian package CPack
# makes of it. The manual pages are written in roff (man/*.1.in); the build fills in
# the version and compresses them, as Debian wants them.

# The documents go where Debian keeps them, under the package's name.
set(CMAKE_INSTALL_DOCDIR share/doc/leatherfist-editor CACHE PATH "Documentation (README)")
include(GNUInstallDirs)

set(LF_PROGRAMS leatherfist-editor leatherfist-replay leatherfist-roster)
install(TARGETS ${LF_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every page is checked (cmake/install_tests.cmake) and installed.
set(LF_MANUAL_PAGES)
set(LF_COMPRESSED_MANUAL_PAGES)
foreach(program ${LF_PROGRAMS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  list(APPEND LF_MANUAL_PAGES ${page})
  # -n keeps the time out of the file, so that the same page compresses the same.
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND gzip -n -9 -c ${page} > ${page}.gz
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${program}(1)")
  list(APPEND LF_COMPRESSED_MANUAL_PAGES ${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${LF_COMPRESSED_MANUAL_PAGES})
install(FILES ${LF_COMPRESSED_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completion: bash's, where bash-completion loads it by the program's name.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completions/leatherfist-editor
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completions/leatherfist-replay
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completions/leatherfist-roster
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# zsh's, where Debian's zsh looks for the completion of installed packages.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completions/zsh/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The desktop entry opens a roster file or folder given to it, else the folder used
# last or the one the user chooses; its icon is the window's, drawn with it for
# leatherfist_window (cmake/window.cmake).
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/leatherfist-editor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LF_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# There is no licence file to install beside the README.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# lintian's findings that stay, with their reasons, go with the Debian package only.
option(LF_INSTALL_LINTIAN_OVERRIDES "Install lintian's overrides (for the Debian package)" OFF)
if(LF_INSTALL_LINTIAN_OVERRIDES)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME leatherfist-editor)
endif()

# The Debian package: `make package`, or `cpack -G DEB` in a build folder. Its
# dependencies are read off the programs' shared libraries by dpkg-shlibdeps.
set(LF_PACKAGE_MAINTAINER "leatherfist-editor maintainers <maintainers@users.noreply.c-seed-1abb587f.example>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME leatherfist-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "character editor for the DOS boxing game Leatherfist")
set(CPACK_PACKAGE_DESCRIPTION
  "A re-creation of the game's own roster editor: it shows the boxers of the
game's BCDATA1.DAT one at a time on the page the DOS program drew, in a
window or in a terminal, and saves an edited boxer back in place without
touching anything else in the file.

leatherfist-replay runs the editor on a scripted keyboard and reports the
screen it leaves, as JSON and as a PNG picture.

leatherfist-roster lists, exports, imports and changes the whole roster
with the editor's own rules.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LF_PACKAGE_MAINTAINER})
# An editor for a game, not a game: Debian's games section is for what /usr/games holds.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's SDL is loaded only when a window is to be opened, and libpng only when
# a picture is written, so dpkg-shlibdeps sees neither; the package names them itself,
# SDL at the version whose functions the window calls (SDL_GetWindowSizeInPixels came
# with 2.26), libpng as its shlibs file would. CPack adds the rest.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.26.0), libpng16-16 (>= 1.6.2-1)")
# The folder chooser of a first start: the desktop portal through libportal, which the
# editor loads only when it asks, so dpkg-shlibdeps does not see it; else zenity or
# kdialog.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libportal1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | kdialog")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
