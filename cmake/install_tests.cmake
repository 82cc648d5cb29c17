# Checks of what is installed beside the programs: the manual pages render without
# a warning (mandoc's lint, down to its style messages), and the desktop entry is
# one that desktops read.
find_program(LF_MANDOC mandoc REQUIRED)
add_test(NAME ManualPages.LintClean COMMAND ${LF_MANDOC} -T lint -W style ${LF_MANUAL_PAGES})
find_program(LF_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME DesktopEntry.IsValid
  COMMAND ${LF_DESKTOP_FILE_VALIDATE} ${CMAKE_CURRENT_SOURCE_DIR}/desktop/leatherfist-editor.desktop)
