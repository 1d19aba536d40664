#pragma once
// Errors are values: an operation returns Result<T> (a value or an Error) or
// Status (nothing or an Error). The error text is exactly what the system
// prints or answers, so callers may pass it on unchanged.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace mes {

struct Error {
    std::string text;
    Error() = default;
    explicit Error(std::string t) : text(std::move(t)) {}
    // "prefix: cause" — the wrapping the system's messages use.
    Error wrap(const std::string& prefix) const { return Error(prefix + text); }
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    static Status success() { return {}; }
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace mes
