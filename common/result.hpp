#pragma once
// "Worked, or why not": a value, or one line for the user that says why there is
// none. Expected failures travel this way; only a failure that ends the run throws.

#include <string>
#include <utility>
#include <variant>

namespace lf {

// Why something did not work, in one line.
struct Error {
    std::string message;
};

template <typename T = std::monostate>
class Result {
public:
    Result() requires std::is_same_v<T, std::monostate> : state_(T{}) {}
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<Error>(state_).message; }

private:
    std::variant<T, Error> state_;
};

}  // namespace lf
