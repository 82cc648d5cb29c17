# The libraries the roster tool needs, for the browser build, which cannot use the
# desktop's: libcsv from Debian's own source, compiled with Emscripten, and
# nlohmann-json's headers alone (it has no library to link).
#
# libcsv's source comes from Debian's archive at one pinned version, checked against
# its pinned SHA-256 before anything of it is used; a tarball already at hand can be
# named with LF_LIBCSV_TARBALL (it is checked the same way). Debian's patches of this
# version change only comments, documentation and the examples, so the library
# compiled here is the one Debian builds.
set(lf_libcsv_version 3.0.3)
set(lf_libcsv_tarball_name libcsv_${lf_libcsv_version}+dfsg.orig.tar.gz)
set(lf_libcsv_sha256 06fddfaca720a4be7603bad63eb1833bca5b6c5a69b42b1c518a02cda2a73aef)
set(lf_libcsv_url https://deb.debian.org/debian/pool/main/libc/libcsv/${lf_libcsv_tarball_name})
set(LF_LIBCSV_TARBALL "" CACHE FILEPATH "Debian's libcsv ${lf_libcsv_version} source tarball, instead of fetching it")

set(lf_libcsv_tarball ${CMAKE_BINARY_DIR}/sources/${lf_libcsv_tarball_name})
if(LF_LIBCSV_TARBALL)
  file(SHA256 ${LF_LIBCSV_TARBALL} lf_given_sha256)
  if(NOT lf_given_sha256 STREQUAL lf_libcsv_sha256)
    message(FATAL_ERROR "${LF_LIBCSV_TARBALL} is not Debian's ${lf_libcsv_tarball_name}: its SHA-256 is ${lf_given_sha256}, not ${lf_libcsv_sha256}")
  endif()
  set(lf_libcsv_tarball ${LF_LIBCSV_TARBALL})
else()
  # Skipped when the file is there with this hash; a download that differs is removed.
  file(DOWNLOAD ${lf_libcsv_url} ${lf_libcsv_tarball} EXPECTED_HASH SHA256=${lf_libcsv_sha256}
    TLS_VERIFY ON STATUS lf_libcsv_status)
  list(GET lf_libcsv_status 0 lf_libcsv_code)
  if(NOT lf_libcsv_code EQUAL 0)
    list(GET lf_libcsv_status 1 lf_libcsv_message)
    message(FATAL_ERROR "Could not fetch ${lf_libcsv_url} (${lf_libcsv_message}); download it and give it as -DLF_LIBCSV_TARBALL=FILE")
  endif()
endif()

set(lf_libcsv_source ${CMAKE_BINARY_DIR}/sources/libcsv-${lf_libcsv_version})
file(ARCHIVE_EXTRACT INPUT ${lf_libcsv_tarball} DESTINATION ${CMAKE_BINARY_DIR}/sources
  PATTERNS libcsv-${lf_libcsv_version}/libcsv.c libcsv-${lf_libcsv_version}/csv.h)
add_library(lf_web_csv STATIC ${lf_libcsv_source}/libcsv.c)
target_include_directories(lf_web_csv SYSTEM PUBLIC ${lf_libcsv_source})
# Someone else's C: built as Debian builds it, not under the project's warnings.
set_target_properties(lf_web_csv PROPERTIES LINKER_LANGUAGE C COMPILE_WARNING_AS_ERROR OFF)
target_compile_options(lf_web_csv PRIVATE -w)

# The host's nlohmann-json headers, copied alone so that no other host header is seen.
find_path(lf_host_json_include nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${lf_host_json_include}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
add_library(lf_web_json INTERFACE)
target_include_directories(lf_web_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-headers)
