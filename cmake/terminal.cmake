# The terminal presenter: the only part of the editor that links ncurses.
# It takes the terminal's escape strings from ncurses' terminfo library (tinfo, of
# ncursesw's package): Debian keeps it current and its database knows the terminals
# met in practice (xterm, tmux, screen, rxvt, the Linux console). The drawing itself
# is the presenter's own, as ncurses' doupdate would reset the attributes after
# every frame, which costs more than a typed digit's own cell.
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
file(GLOB LF_TERMINAL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/presenters/terminal/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/presenters/terminal/private/*.cpp)
add_library(leatherfist_terminal STATIC ${LF_TERMINAL_SOURCES})
target_link_libraries(leatherfist_terminal PUBLIC leatherfist_presenters PRIVATE PkgConfig::TINFO)
