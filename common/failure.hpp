#pragma once
// The one exception of the program: a failure that ends the run, carrying its
// failure code to the error trap of the program flow.

#include <stdexcept>
#include <string>

namespace lf {

enum class FailureCode : int {
    illegal_request = 5,  // the display cannot show the graphics page
    out_of_memory = 7,
    device_error = 57,  // a read or write of the medium failed
    disk_full = 61,
    access_denied = 70,  // e.g. a roster that may only be read
    file_access = 75,    // the roster could not be opened
};

class Failure : public std::runtime_error {
public:
    // `cause` is one line for standard error: what failed and the system's reason.
    Failure(FailureCode code, const std::string& cause) : std::runtime_error(cause), code_(code) {}
    FailureCode code() const { return code_; }

private:
    FailureCode code_;
};

}  // namespace lf
