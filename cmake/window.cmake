# The SDL window presenter: the only part of the editor that links SDL.
file(GLOB LF_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/presenters/window/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/presenters/window/private/*.cpp)
add_library(leatherfist_window STATIC ${LF_WINDOW_SOURCES})
target_link_libraries(leatherfist_window PUBLIC leatherfist_presenters SDL2::SDL2)
