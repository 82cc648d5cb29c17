# The SDL window presenter: the only part of the editor that uses SDL. It is built
# against SDL's headers and opens the library itself when a window is to be shown
# (presenters/window/private/sdl_library.hpp), so no program links it.
file(GLOB LF_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/presenters/window/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/presenters/window/private/*.cpp)

# The window's icon is drawn at build time from the built-in font, so the program
# carries it as a table like the font itself; the desktop entry's icon is the same
# picture as a PNG.
add_executable(make-window-icon ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_window_icon.cpp)
target_link_libraries(make-window-icon PRIVATE leatherfist_presenters)
set(LF_WINDOW_ICON ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)
set(LF_ICON_PNG ${CMAKE_BINARY_DIR}/generated/leatherfist-editor.png)
add_custom_command(
  OUTPUT ${LF_WINDOW_ICON} ${LF_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND make-window-icon ${LF_WINDOW_ICON} ${LF_ICON_PNG}
  DEPENDS make-window-icon
  COMMENT "Drawing the window's icon from the built-in font"
  VERBATIM)

add_library(leatherfist_window STATIC ${LF_WINDOW_SOURCES} ${LF_WINDOW_ICON})
target_link_libraries(leatherfist_window PUBLIC leatherfist_presenters PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(leatherfist_window SYSTEM PUBLIC
  $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
