# The language and the warnings of every build, the desktop's and the browser's.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Warnings are errors only where CMAKE_COMPILE_WARNING_AS_ERROR says so (the presets):
# a packager's compiler may warn where ours does not, and must still build.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)

if(EMSCRIPTEN)
  # Without a build type Emscripten leaves the page unoptimised and several times larger.
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
  endif()
  # The one failure type is an exception, so the core needs them on both sides.
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
  # Link-time optimisation across the core and the roster tool, and the smaller of
  # Emscripten's allocators: the page is downloaded on every first visit, and the
  # editor allocates little.
  add_compile_options(-flto)
  add_link_options(-flto -sMALLOC=emmalloc)
endif()

if(LF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LF_FUZZ)
  # Coverage for the fuzzer in everything the target links; its own main comes with it.
  # UBSan and the library's own checks (bounds of vectors, arrays and strings) catch
  # faults at little cost; AddressSanitizer would make every run about four times
  # slower, so the fuzz build leaves it to the sanitize build's tests (LF_SANITIZE
  # can add it here too).
  if(NOT LF_SANITIZE)
    add_compile_options(-fsanitize=undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=undefined)
  endif()
  # The list's digest in the flags makes an edit of it rebuild what it covers.
  set(lf_ignore_list ${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lf_ignore_list})
  file(MD5 ${lf_ignore_list} lf_ignore_digest)
  add_compile_options(-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${lf_ignore_list}
    -DLF_COVERAGE_IGNORED=${lf_ignore_digest})
  # Programs other than the target (the font generator) link the fuzzer's runtime
  # without its main, for the coverage callbacks.
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# GCC 12 at -O3 (a plain Release build) warns -Wrestrict inside libstdc++'s own
# std::string code wherever it inlines "literal" + std::string: a false alarm of
# that compiler (GCC bug 105329, mended in GCC 13), not an overlap in ours. It comes
# and goes with inlining, file by file, so it is silenced for GCC 12 as a whole; the
# warning still guards every build with any other compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
