# The built-in 8 x 16 font is generated at build time from GNU Unifont (Debian package
# unifont), so that the program needs no font file when it runs.
set(LF_UNIFONT_HEX /usr/share/unifont/unifont.hex
    CACHE FILEPATH "GNU Unifont .hex file the built-in font is generated from")
if(NOT EXISTS "${LF_UNIFONT_HEX}")
  message(FATAL_ERROR
    "The built-in font is generated from ${LF_UNIFONT_HEX}, which does not exist. "
    "Install the Debian package 'unifont' (apt-get install unifont) "
    "or point LF_UNIFONT_HEX at a unifont.hex file.")
endif()

# The generator shares the code page 437 table with the program.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH lf_font_root)
add_executable(make-font-table
  ${lf_font_root}/tools/make_font_table.cpp
  ${lf_font_root}/screen/code_page_437.cpp
  ${lf_font_root}/screen/utf8.cpp)
target_include_directories(make-font-table PRIVATE ${lf_font_root})
if(EMSCRIPTEN)
  # In the browser build it runs under node, reading unifont.hex straight from the
  # disk; one file, since node cannot fetch a separate .wasm by path. emcmake's own
  # emulator line adds a flag that Node 20 refuses.
  find_program(LF_NODE NAMES node nodejs REQUIRED)
  target_link_options(make-font-table PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1)
  set_target_properties(make-font-table PROPERTIES CROSSCOMPILING_EMULATOR ${LF_NODE})
endif()

set(LF_FONT_TABLE ${CMAKE_BINARY_DIR}/generated/font_table.cpp)
add_custom_command(
  OUTPUT ${LF_FONT_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND make-font-table ${LF_UNIFONT_HEX} ${LF_FONT_TABLE}
  DEPENDS make-font-table ${LF_UNIFONT_HEX}
  COMMENT "Generating the built-in font from ${LF_UNIFONT_HEX}"
  VERBATIM)
