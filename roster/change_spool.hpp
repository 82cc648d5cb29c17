#pragma once
// The changes of a save of many records, however many: a few thousand are held in
// memory, more go on to an anonymous temporary file, so that a million of them cost
// no more memory than a thousand. They are read back in the order given, or sorted
// by record number, as the save writes them.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "roster/roster_changes.hpp"

namespace lf {

class ChangeSpool {
public:
    ChangeSpool();
    ~ChangeSpool();
    ChangeSpool(const ChangeSpool&) = delete;
    ChangeSpool& operator=(const ChangeSpool&) = delete;

    // A record may be given once; a failure to write the file ends the command.
    void add(const RecordChange& change);
    std::uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Calls visit(change) for each change by increasing record number.
    void for_each_sorted(const std::function<void(const RecordChange&)>& visit);

    class Iterator;
    // The changes in the order given.
    Iterator begin() const;
    Iterator end() const;

private:
    friend class ChangeReader;
    std::vector<RecordChange> held_;  // all of them, or those not yet in the file
    std::FILE* file_ = nullptr;
    std::uint64_t in_file_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t last_record_ = 0;
    bool ascending_ = true;
};

// Reads a spool from its start, in the order given, a block at a time.
class ChangeReader {
public:
    explicit ChangeReader(const ChangeSpool& spool);
    // The next change; nullptr after the last.
    const RecordChange* next();

private:
    const ChangeSpool& spool_;
    std::vector<RecordChange> block_;
    std::uint64_t read_from_file_ = 0;
    std::size_t at_ = 0;
    std::size_t held_at_ = 0;
};

class ChangeSpool::Iterator {
public:
    using value_type = RecordChange;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const ChangeSpool& spool)
        : reader_(std::make_shared<ChangeReader>(spool)), at_(reader_->next()) {}
    const RecordChange& operator*() const { return *at_; }
    const RecordChange* operator->() const { return at_; }
    Iterator& operator++() {
        at_ = reader_->next();
        return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

private:
    std::shared_ptr<ChangeReader> reader_;
    const RecordChange* at_ = nullptr;
};

}  // namespace lf
