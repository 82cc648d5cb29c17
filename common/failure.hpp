#pragma once
// The one exception of the program: a failure that ends the run, carrying its
// failure code to the error trap of the program flow.

#include <stdexcept>
#include <string>

namespace lf {

namespace failure_code {
inline constexpr int illegal_request = 5;  // the display cannot show the graphics page
inline constexpr int out_of_memory = 7;
inline constexpr int device_error = 57;  // a read or write of the medium failed
inline constexpr int disk_full = 61;
inline constexpr int access_denied = 70;  // e.g. a roster that may only be read
inline constexpr int file_access = 75;    // the roster could not be opened
}  // namespace failure_code

class Failure : public std::runtime_error {
public:
    // `cause` is one line for standard error: what failed and the system's reason.
    Failure(int code, const std::string& cause) : std::runtime_error(cause), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

}  // namespace lf
