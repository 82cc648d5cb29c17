# The rooms of the tree and what each may include: a stray include fails the build.
# The screen is a leaf that knows no boxers; no room of the core sees a display
# library or a presenter. The presenters show the screen and feed the keyboard,
# so they know no boxers either. The programs and tools sit on top of it all; the
# programs of app/ may use the tools' code (the roster tool's, in the page and
# the editor's --find).
# An include names its room from the top of the tree, never by climbing with "..".
set(core "common|roster|screen|input|sheet|interaction")
set(allowed_common "common")
set(allowed_roster "common|roster")
set(allowed_screen "common|screen")
set(allowed_input "common|screen|input")
set(allowed_sheet "common|roster|screen|sheet")
set(allowed_interaction "common|roster|screen|input|sheet|interaction")
set(allowed_presenters "common|screen|input|presenters")
set(allowed_tools "${core}|presenters|tools")
set(allowed_app "${core}|presenters|tools|app")

set(include_line "^[ \t]*#[ \t]*include[ \t]*")

foreach(room common roster screen input sheet interaction presenters tools app)
  file(GLOB_RECURSE files ${ROOT}/${room}/*.hpp ${ROOT}/${room}/*.cpp)
  foreach(f ${files})
    if(room MATCHES "^(${core})$")
      file(STRINGS ${f} lines REGEX "${include_line}[<\"](SDL|ncurses|curses|term\\.h|vterm|presenters/)")
      if(lines)
        message(FATAL_ERROR "${f} includes a display library or a presenter: ${lines}")
      endif()
    endif()
    file(STRINGS ${f} climbing REGEX "${include_line}[<\"][^>\"]*\\.\\.")
    if(climbing)
      message(FATAL_ERROR "${f}: an include may not climb out with .. (${climbing})")
    endif()
    file(STRINGS ${f} project_includes REGEX "${include_line}\"")
    foreach(line ${project_includes})
      if(NOT line MATCHES "${include_line}\"([a-z_]+)/")
        message(FATAL_ERROR "${f}: an include names no room of the tree (${line})")
      endif()
      set(included "${CMAKE_MATCH_1}")
      if(NOT included MATCHES "^(${allowed_${room}})$")
        message(FATAL_ERROR "${f}: ${room}/ may not include ${included}/ (${line})")
      endif()
    endforeach()
  endforeach()
endforeach()
