#pragma once
// Scratch folders, roster files and made-up boxer records, for the tests and the
// benchmarks alike: nothing here needs GoogleTest.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "roster/boxer_spec.hpp"
#include "testing/scratch_folder.hpp"

namespace lf::test {

// An exclusive lock on a file, as another program's save would hold it, until destroyed.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A plausible boxer; the cells nobody reads hold a pattern so that changes show.
inline std::vector<std::uint8_t> make_record(const BoxerSpec& b, std::uint8_t pattern = 0xA5) {
    RecordBytes background{};
    for (int i = 0; i < record_size; ++i)
        background[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pattern ^ i);
    const RecordBytes record = lf::make_record(b, background);
    return {record.begin(), record.end()};
}

inline std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> records) {
    std::vector<std::uint8_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    return all;
}

}  // namespace lf::test
