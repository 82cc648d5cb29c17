#pragma once
// A fresh folder under the temporary one for a test or a benchmark, removed with
// everything in it at the end; it needs nothing but the standard library.

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace lf::test {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lf-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Nothing can go on without a folder to work in.
            std::fprintf(stderr, "cannot make a scratch folder %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        // Rights a test took away would keep its files from being removed.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path roster() const { return path_ / "BCDATA1.DAT"; }

private:
    std::filesystem::path path_;
};

}  // namespace lf::test
