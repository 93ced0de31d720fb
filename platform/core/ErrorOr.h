#pragma once
// platform::ErrorOr<T> — the result of an operation that can fail: either a
// value of type T or a platform::Error. ErrorOr<void> is success or an Error.
//
//     ErrorOr<Bytes> contents = FileManager::defaultManager().contentsAtPath(path);
//     if (contents.isError())
//         return contents.error();
//     use(contents.value());
//
// Asking a failed result for its value (or a successful one for its error) is a
// programming error and ends the process.

#include "platform/core/Error.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

namespace platform {

template <typename T>
class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : storage_(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return storage_.index() == 1; }
    bool hasValue() const { return storage_.index() == 0; }

    T& value() { return *checked(std::get_if<0>(&storage_)); }
    const T& value() const { return *checked(std::get_if<0>(&storage_)); }
    T releaseValue() { return std::move(value()); }
    // The value, or fallback when this holds an error.
    T valueOr(T fallback) const { return hasValue() ? value() : std::move(fallback); }

    const Error& error() const { return *checked(std::get_if<1>(&storage_)); }
    Error releaseError() { return std::move(*checked(std::get_if<1>(&storage_))); }

private:
    template <typename P>
    static P* checked(P* pointer) {
        if (!pointer)
            std::abort();
        return pointer;
    }

    std::variant<T, Error> storage_;
};

template <>
class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)) {}

    bool isError() const { return error_.has_value(); }
    bool hasValue() const { return !error_.has_value(); }

    const Error& error() const {
        if (!error_)
            std::abort();
        return *error_;
    }
    Error releaseError() {
        if (!error_)
            std::abort();
        return std::move(*error_);
    }

private:
    std::optional<Error> error_;
};

} // namespace platform
