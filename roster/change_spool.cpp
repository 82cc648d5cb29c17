/*
 * Collects changes in held_ and moves them to a temporary file each time 4096 have gathered, so
 * the file has the older changes and held_ the newer. A ChangeReader goes through both in that
 * order, keeping its own position. Sorted visits read straight through when the numbers already
 * ascend, sort in memory when there is no file, and otherwise make repeated passes over the file.
 */
#include "roster/change_spool.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/failure.hpp"

namespace lf {
namespace {

static_assert(std::is_trivially_copyable_v<RecordChange>, "changes go to the file as they are");

// Changes held before the file is made, and written to it at once after that.
constexpr std::size_t held_limit = 4096;
// Changes sorted at a time when they were given out of order.
constexpr std::size_t batch_limit = 16384;

[[noreturn]] void fail_spool(const char* what, int error) {
    throw Failure(FailureCode::other, std::string(what) + " the temporary file of the changes: " +
                                          std::strerror(error) + "; nothing was written");
}

bool by_record(const RecordChange& a, const RecordChange& b) {
    return a.record_number < b.record_number;
}

}  // namespace

ChangeSpool::ChangeSpool() {
    held_.reserve(held_limit);
}

ChangeSpool::~ChangeSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

void ChangeSpool::add(const RecordChange& change) {
    // Once a number fails to exceed the one before it, later additions cannot make this true
    // again.
    ascending_ = ascending_ && change.record_number > last_record_;
    last_record_ = change.record_number;
    ++count_;
    held_.push_back(change);
    if (held_.size() < held_limit) return;
    if (file_ == nullptr) {
        // Removed by the system as soon as it is made, so nothing is left behind.
        file_ = std::tmpfile();
        if (file_ == nullptr) fail_spool("cannot make", errno);
    }
    const auto* bytes = reinterpret_cast<const char*>(held_.data());
    std::size_t size = held_.size() * sizeof(RecordChange);
    // A write may take only part of the bytes, so the loop goes on from where it stopped. It goes
    // to the descriptor, past stdio's buffer, so that pread sees it at once.
    while (size > 0) {
        const ssize_t wrote = ::write(::fileno(file_), bytes, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) fail_spool("cannot write", wrote < 0 ? errno : ENOSPC);
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    in_file_ += held_.size();
    held_.clear();
}

ChangeReader::ChangeReader(const ChangeSpool& spool) : spool_(spool) {}

const RecordChange* ChangeReader::next() {
    if (at_ < block_.size()) return &block_[at_++];
    if (read_from_file_ < spool_.in_file_) {
        const std::uint64_t left = spool_.in_file_ - read_from_file_;
        // With 10000 changes, 8192 are in the file and 1808 in held_: two blocks of 4096 are read,
        // then the rest comes from memory.
        block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, held_limit)));
        auto* bytes = reinterpret_cast<char*>(block_.data());
        const std::size_t size = block_.size() * sizeof(RecordChange);
        const auto offset = static_cast<off_t>(read_from_file_ * sizeof(RecordChange));
        for (std::size_t got = 0; got < size;) {
            // pread leaves the file position alone, so readers do not disturb each other or the
            // place where add writes next.
            const ssize_t n = ::pread(::fileno(spool_.file_), bytes + got, size - got,
                                      offset + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail_spool("cannot read", n < 0 ? errno : EIO);
            got += static_cast<std::size_t>(n);
        }
        read_from_file_ += block_.size();
        at_ = 1;
        return &block_[0];
    }
    if (held_at_ < spool_.held_.size()) return &spool_.held_[held_at_++];
    return nullptr;
}

ChangeSpool::Iterator ChangeSpool::begin() const {
    return Iterator(*this);
}

ChangeSpool::Iterator ChangeSpool::end() const {
    // Holds a null pointer, which is also what next() gives after the last change, so the two
    // compare equal there.
    return Iterator();
}

void ChangeSpool::for_each_sorted(const std::function<void(const RecordChange&)>& visit) {
    if (file_ == nullptr && !ascending_) {
        std::sort(held_.begin(), held_.end(), by_record);
        ascending_ = true;
    }
    if (ascending_) {
        ChangeReader reader(*this);
        while (const RecordChange* change = reader.next()) visit(*change);
        return;
    }
    // Each pass over the file keeps the smallest record numbers past the last batch's.
    std::vector<RecordChange> batch;
    batch.reserve(2 * batch_limit);
    for (std::uint64_t after = 0;;) {
        batch.clear();
        ChangeReader reader(*this);
        while (const RecordChange* change = reader.next()) {
            // Numbers up to `after` were visited in earlier passes. Starting from 0, this needs
            // record numbers of 1 or more.
            if (change->record_number <= after) continue;
            batch.push_back(*change);
            if (batch.size() == 2 * batch_limit) {
                // At 32768 changes, the 16384 smallest move to the front and the others are
                // dropped, to be met again in a later pass. So 40000 unsorted changes are visited
                // as 16384, 16384 and 7232, and a fourth pass finds none.
                std::nth_element(batch.begin(), batch.begin() + batch_limit, batch.end(),
                                 by_record);
                batch.resize(batch_limit);
            }
        }
        if (batch.empty()) return;
        std::sort(batch.begin(), batch.end(), by_record);
        if (batch.size() > batch_limit) batch.resize(batch_limit);
        for (const RecordChange& change : batch) visit(change);
        after = batch.back().record_number;
    }
}

}  // namespace lf
