#pragma once
// EXPECT_TRUE(succeeded(result)) / ASSERT_TRUE(failedWith(result, code)) for
// platform::ErrorOr results, printing the error's description on failure.

#include "platform/core/ErrorOr.h"

#include <gtest/gtest.h>

namespace tw::test {

template <typename T>
::testing::AssertionResult succeeded(const platform::ErrorOr<T>& result) {
    if (!result.isError())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error().description();
}

// Failed with the given Cocoa-domain code.
template <typename T>
::testing::AssertionResult failedWith(const platform::ErrorOr<T>& result, std::int64_t code) {
    if (!result.isError())
        return ::testing::AssertionFailure() << "succeeded; expected error " << code;
    const platform::Error& error = result.error();
    if (error.domain() == platform::Error::CocoaErrorDomain && error.code() == code)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.description() << "; expected code " << code;
}

} // namespace tw::test
