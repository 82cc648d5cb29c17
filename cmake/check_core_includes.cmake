file(GLOB_RECURSE core_files ${ROOT}/common/* ${ROOT}/roster/* ${ROOT}/screen/* ${ROOT}/input/*
  ${ROOT}/sheet/* ${ROOT}/interaction/*)
foreach(f ${core_files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|ncurses|curses|vterm|presenters/)")
  if(lines)
    message(FATAL_ERROR "${f} includes a display library or a presenter: ${lines}")
  endif()
endforeach()
