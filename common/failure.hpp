#pragma once
// The one exception of the program: a failure that ends the run, carrying its
// failure code to the error trap of the program flow. The trap tells only one
// failure apart from the rest, so there are only two codes; the cause says which.

#include <stdexcept>
#include <string>

namespace lf {

enum class FailureCode : int {
    illegal_request = 5,  // the display cannot show the graphics page
    other,                // everything else: "Unknown Error. Oh Well."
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
