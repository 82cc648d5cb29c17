# The core (roster, screen, input, sheet and interaction) and the presenters' parts that
# need no library, as the desktop and the browser builds both compile them.
include(${CMAKE_CURRENT_LIST_DIR}/font.cmake)

# The core knows no display library.
file(GLOB LF_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/common/*.cpp ${PROJECT_SOURCE_DIR}/roster/*.cpp
  ${PROJECT_SOURCE_DIR}/screen/*.cpp ${PROJECT_SOURCE_DIR}/input/*.cpp
  ${PROJECT_SOURCE_DIR}/sheet/*.cpp ${PROJECT_SOURCE_DIR}/interaction/*.cpp)
add_library(leatherfist_core STATIC ${LF_CORE_SOURCES} ${LF_FONT_TABLE})
target_include_directories(leatherfist_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(leatherfist_core PUBLIC LF_VERSION="${PROJECT_VERSION}")

# What the presenters share: the shown image, the screen and text left behind, the
# fallback. PNG export is left to the desktop, as the browser build has no libpng.
file(GLOB LF_PRESENTER_PART_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/presenters/*.cpp)
list(FILTER LF_PRESENTER_PART_SOURCES EXCLUDE REGEX "/png_export\\.cpp$")
add_library(leatherfist_presenter_parts STATIC ${LF_PRESENTER_PART_SOURCES})
target_link_libraries(leatherfist_presenter_parts PUBLIC leatherfist_core)
