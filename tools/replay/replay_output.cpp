/*
 * Sends finished bytes to a file or to the caller's stream, and does the same for a PNG.
 * write_output picks the target by the name and flushes before it reports success.
 * write_png_output lets the encoder write straight to a named file, and for standard output goes
 * through a temporary file and then write_output.
 */
#include "tools/replay/replay_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "presenters/png_export.hpp"

namespace lf {
namespace {

// Compares the path as written, so `./-` names a real file called `-`.
bool to_standard_output(const std::filesystem::path& path) {
    return path == standard_output_name;
}

}  // namespace

Result<> write_output(const std::filesystem::path& path, std::string_view bytes,
                      std::ostream& out) {
    if (to_standard_output(path)) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return Error{"cannot write standard output"};
        return {};
    }
    // A file that did not open leaves the stream failed, so the one check after flush covers
    // opening too.
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) return Error{"cannot write " + path.string()};
    return {};
}

Result<> write_png_output(const std::filesystem::path& path, int width, int height,
                          const std::vector<std::uint8_t>& colour_indices, std::ostream& out) {
    if (!to_standard_output(path)) return write_png(path, width, height, colour_indices);
    // The encoder writes files; a private one in the temp folder is copied out whole.
    std::string name = (std::filesystem::temp_directory_path() / "lf-replay-XXXXXX").string();
    // mkstemp puts the real name into `name`; the descriptor is not needed, as write_png takes the
    // name.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Error{"cannot make a file in " + std::filesystem::temp_directory_path().string() +
                     " for the PNG: " + std::strerror(errno)};
    ::close(fd);
    Result<> written = write_png(name, width, height, colour_indices);
    if (written) {
        std::ifstream file(name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        written = write_output(path, bytes, out);
    }
    // Removed whether the copy worked or not; a failed removal neither throws nor changes the
    // result.
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return written;
}

}  // namespace lf
